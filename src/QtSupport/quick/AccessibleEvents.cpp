/*
 * Sends focus events, sets names silently and attaches place followers for views, keeping no state
 * of its own between calls.
 */
#include "AccessibleEvents.h"

#include "PlaceFollower.h"

#include <QAccessible>
#include <QQuickItem>
#include <QtQuick/private/qquickaccessibleattached_p.h>

using namespace Dorvale;

static void dropUpdate(QAccessibleEvent* /*event*/) {}

static void send(QQuickItem* item, QAccessible::Event type)
{
    if (item == nullptr || !QAccessible::isActive()) {
        return;
    }
    QAccessibleEvent event(item, type);
    QAccessible::updateAccessibility(&event);
}

void AccessibleEvents::entryReached(QQuickItem* item) const
{
    send(item, QAccessible::Focus);
}

void AccessibleEvents::followPlaces(QQuickItem* block) const
{
    // A repeated call finds the follower already among the block's direct children and adds no
    // second one, which would tell each place twice.
    if (block != nullptr && block->findChild<PlaceFollower*>(QString(), Qt::FindDirectChildrenOnly) == nullptr) {
        new PlaceFollower(block);
    }
}

void AccessibleEvents::nameQuietly(QQuickItem* item, const QString& name) const
{
    if (item == nullptr) {
        return;
    }
    auto* attached = qobject_cast<QQuickAccessibleAttached*>(
        qmlAttachedPropertiesObject<QQuickAccessibleAttached>(item, true));
    // The attached name sends its change unasked; it goes nowhere while it is set.
    const QAccessible::UpdateHandler previous = QAccessible::installUpdateHandler(&dropUpdate);
    attached->setName(name);
    // The update handler is shared by the whole process, so the earlier one must return at once,
    // or later events would be dropped too.
    QAccessible::installUpdateHandler(previous);
}
