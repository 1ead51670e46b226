#pragma once

#include <QAccessible>
#include <QList>
#include <QString>

class QObject;

namespace DorvaleTest {

/// What a screen reader is told while one listens. Accessibility is switched on the way
/// the desktop's bridge switches it on when a screen reader starts, and every update the
/// window sends is kept with the name its object had when it was sent, asked as the
/// event arrives; or, for a listener that asks nothing, with no name. One at a time.
class HeardEvents {
public:
    enum class Asking { names, nothing };

    struct Event {
        QAccessible::Event type;
        const QObject* object;
        QString name;
    };

    explicit HeardEvents(Asking asking = Asking::names);
    ~HeardEvents();
    HeardEvents(const HeardEvents&) = delete;
    HeardEvents& operator=(const HeardEvents&) = delete;

    /// The names `object` was announced with by a name change, oldest first.
    [[nodiscard]] QStringList namesAnnounced(const QObject* object) const;
    /// Every event of that type, oldest first.
    [[nodiscard]] QList<Event> events(QAccessible::Event type) const;
    void clear() { m_events.clear(); }

private:
    static void record(QAccessibleEvent* event);

    Asking m_asking;
    QList<Event> m_events;
};

}  // namespace DorvaleTest
