#pragma once

#include <QAccessible>
#include <QList>

class QQuickItem;
class QQuickWindow;

namespace DorvaleTest {

/// What assistive technology reaches of a window: every interface below the window's
/// own, child by child.
[[nodiscard]] QList<QAccessibleInterface*> accessibleTree(QQuickWindow& window);

/// The item's interface when the window's tree holds it; null when it is left out.
[[nodiscard]] QAccessibleInterface* heardInTree(QQuickWindow& window, QQuickItem* item);

}  // namespace DorvaleTest
