#include "AccessibleEvents.h"

#include <QAccessible>
#include <QQuickItem>

using namespace Dorvale;

static void send(QQuickItem* item, QAccessible::Event type)
{
    if (item == nullptr || !QAccessible::isActive()) {
        return;
    }
    QAccessibleEvent event(item, type);
    QAccessible::updateAccessibility(&event);
}

void AccessibleEvents::nameShown(QQuickItem* item) const
{
    send(item, QAccessible::NameChanged);
}

void AccessibleEvents::entryReached(QQuickItem* item) const
{
    send(item, QAccessible::Focus);
}
