/*
 * Keeps the accessibility updates Qt sends while a listener lives. Qt calls a plain function, so a
 * file-wide pointer leads it to the one listener. Each event is stored at once without a name, and
 * a queued call fills the name in later. Names are therefore complete only after the event loop
 * has run, and an event read sooner has an empty one.
 */
#include "HeardEvents.h"

#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>

#include <QCoreApplication>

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

// Queued asks address events by index, so emptying the list alone would let an old ask write to a
// newer event or past the end. With listening 3 cleared to 4, an ask queued under 3 no longer
// matches and is dropped.
void DorvaleTest::HeardEvents::clear()
{
    m_events.clear();
    m_listening = ++s_listening;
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
    listening->m_events.append(Event{.type = event->type(), .object = event->object(), .name = QString()});
    if (listening->m_asking == Asking::nothing) {
        return;
    }
    QAccessibleInterface* face = event->accessibleInterface();
    if (face == nullptr) {
        return;
    }
    // The answer is thrown away: only the asking matters here, as the object may react to being
    // read.
    if (listening->m_asking == Asking::namesAlsoWhileSent) {
        (void)face->text(QAccessible::Name);
    }
    // The reader comes to the event once it has been sent, in the order sent.
    const qsizetype index = listening->m_events.size() - 1;
    // The id is queued instead of the interface, which may be deleted before the call runs.
    const QAccessible::Id source = QAccessible::uniqueId(face);
    const int which = listening->m_listening;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [which, index, source] {
            // The listener may have been destroyed or replaced meanwhile; the counter is shared by
            // all listeners, so a successor has another number.
            if (listening != nullptr && listening->m_listening == which) {
                listening->askName(index, source);
            }
        },
        Qt::QueuedConnection);
}

void DorvaleTest::HeardEvents::askName(qsizetype index, QAccessible::Id source)
{
    // Gone with its object by then: the reader finds no name.
    if (QAccessibleInterface* face = QAccessible::accessibleInterface(source)) {
        m_events[index].name = face->text(QAccessible::Name);
    }
}
