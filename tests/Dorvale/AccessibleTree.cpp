/*
 * Walks a window's accessibility interfaces breadth first from the window itself, and finds one
 * item's interface among those reached.
 */
#include "AccessibleTree.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>

QList<QAccessibleInterface*> DorvaleTest::accessibleTree(QQuickWindow& window)
{
    QList<QAccessibleInterface*> found;
    QList<QAccessibleInterface*> pending{QAccessible::queryAccessibleInterface(&window)};
    while (!pending.isEmpty()) {
        QAccessibleInterface* face = pending.takeFirst();
        // Children may be null, and an interface can be reached twice; skipping both keeps a cycle
        // from running forever.
        if (face == nullptr || found.contains(face)) {
            continue;
        }
        found << face;
        for (int index = 0; index < face->childCount(); ++index) {
            pending << face->child(index);
        }
    }
    return found;
}

QAccessibleInterface* DorvaleTest::heardInTree(QQuickWindow& window, QQuickItem* item)
{
    if (item == nullptr) {
        return nullptr;
    }
    const QList<QAccessibleInterface*> tree = accessibleTree(window);
    // Searching the walked tree, not querying the item directly, is what exposes an item that is
    // cut off.
    const auto at = std::find_if(tree.begin(), tree.end(), [&](QAccessibleInterface* face) { return face->object() == item; });
    return at != tree.end() ? *at : nullptr;
}
