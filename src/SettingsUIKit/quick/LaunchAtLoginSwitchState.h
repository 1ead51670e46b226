#pragma once

#include "LaunchAtLoginKit/LaunchAtLoginToggle.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace Dorvale {

/// The launch-at-login switch over the application's own login item (an autostart
/// entry): it shows the state read back after each flip, and re-reads it when shown.
// Not final: QML instantiates a subclass of each registered type.
class LaunchAtLoginSwitchState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isOn READ isOn NOTIFY isOnChanged)

public:
    explicit LaunchAtLoginSwitchState(QObject* parent = nullptr);
    ~LaunchAtLoginSwitchState() override;

    [[nodiscard]] bool isOn() const { return m_toggle->isOn(); }
    /// The user flipped the switch.
    Q_INVOKABLE void setOn(bool wanted);
    /// The switch is shown (again).
    Q_INVOKABLE void refresh();

Q_SIGNALS:
    void isOnChanged();

private:
    std::unique_ptr<LaunchAtLoginKit::LaunchAtLoginToggle> m_toggle;
};

}  // namespace Dorvale
