#pragma once

#include <QObject>

class QEvent;

namespace Dorvale {

/// Makes Return and Enter press the focused button of any Qt Quick window of the
/// application, as they do in desktop applications; the controls themselves answer only
/// Space. Installed once on the application object. GUI thread only.
class ReturnKeyActivation final : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace Dorvale
