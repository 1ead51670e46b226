#include "HeardEvents.h"

#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>

#include <cassert>

namespace {

DorvaleTest::HeardEvents* listening = nullptr;

QPlatformAccessibility* platformAccessibility()
{
    QPlatformIntegration* integration = QGuiApplicationPrivate::platformIntegration();
    return integration != nullptr ? integration->accessibility() : nullptr;
}

}  // namespace

DorvaleTest::HeardEvents::HeardEvents(Asking asking)
    : m_asking(asking)
{
    assert(listening == nullptr);
    listening = this;
    QAccessible::installUpdateHandler(&HeardEvents::record);
    if (QPlatformAccessibility* platform = platformAccessibility()) {
        platform->setActive(true);
    }
}

DorvaleTest::HeardEvents::~HeardEvents()
{
    if (QPlatformAccessibility* platform = platformAccessibility()) {
        platform->setActive(false);
    }
    QAccessible::installUpdateHandler(nullptr);
    listening = nullptr;
}

QStringList DorvaleTest::HeardEvents::namesAnnounced(const QObject* object) const
{
    QStringList names;
    for (const Event& event : m_events) {
        if (event.type == QAccessible::NameChanged && event.object == object) {
            names << event.name;
        }
    }
    return names;
}

QList<DorvaleTest::HeardEvents::Event> DorvaleTest::HeardEvents::events(QAccessible::Event type) const
{
    QList<Event> found;
    for (const Event& event : m_events) {
        if (event.type == type) {
            found << event;
        }
    }
    return found;
}

void DorvaleTest::HeardEvents::record(QAccessibleEvent* event)
{
    if (listening == nullptr) {
        return;
    }
    QAccessibleInterface* face = listening->m_asking == Asking::names ? event->accessibleInterface() : nullptr;
    listening->m_events.append(Event{
        .type = event->type(),
        .object = event->object(),
        .name = face != nullptr ? face->text(QAccessible::Name) : QString(),
    });
}
