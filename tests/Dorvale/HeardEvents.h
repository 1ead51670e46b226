#pragma once

#include <QAccessible>
#include <QList>
#include <QString>

class QObject;

namespace DorvaleTest {

/// What a screen reader is told while one listens. Accessibility is switched on the way
/// the desktop's bridge switches it on when a screen reader starts, and every update the
/// window sends is kept with the name its object had when the listener came to it, asked
/// once the event has been sent, as a reader in another process asks; or, for a listener
/// that asks nothing, with no name. One at a time.
class HeardEvents {
public:
    /// `namesAlsoWhileSent`: the name is also asked while the event is being sent, as the
    /// desktop's bridge asks it to send it along; the reader's own ask still comes after.
    enum class Asking { names, namesAlsoWhileSent, nothing };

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
    void clear();

private:
    static void record(QAccessibleEvent* event);
    void askName(qsizetype index, QAccessible::Id source);

    /// Which listening an ask still due belongs to: a new one after each clear.
    static inline int s_listening = 0;
    Asking m_asking;
    int m_listening = ++s_listening;
    QList<Event> m_events;
};

}  // namespace DorvaleTest
