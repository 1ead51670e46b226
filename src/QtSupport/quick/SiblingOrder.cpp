/*
 * Walks the list once and stacks each usable item directly after the one before it, when the two
 * share a parent.
 */
#include "SiblingOrder.h"

#include <QQuickItem>

using namespace Dorvale;

void SiblingOrder::arrange(const QVariantList& items) const
{
    QQuickItem* previous = nullptr;
    for (const QVariant& each : items) {
        auto* item = qobject_cast<QQuickItem*>(each.value<QObject*>());
        if (item == nullptr || item->parentItem() == nullptr) {
            continue;
        }
        if (previous != nullptr && previous->parentItem() == item->parentItem()) {
            item->stackAfter(previous);
        }
        previous = item;
    }
}
