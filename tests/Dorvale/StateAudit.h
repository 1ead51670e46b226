#pragma once

#include <QString>
#include <QStringList>

class QQuickWindow;

namespace DorvaleTest {

/// The controls drawn disabled that assistive technology would hear as usable, one line
/// each. A visible control that is not enabled is disabled in the accessibility tree or,
/// where Qt Quick does not report that state (6.4 reports every Quick control enabled),
/// its accessible description is `unavailable`, the window's word for it.
[[nodiscard]] QStringList disabledControlsHeardAsUsable(QQuickWindow& window, const QString& unavailable);

}  // namespace DorvaleTest
