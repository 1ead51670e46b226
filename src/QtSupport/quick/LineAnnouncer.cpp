#include "LineAnnouncer.h"

#include "AccessibleEvents.h"

#include <QAccessible>
#include <QtQuick/private/qaccessiblequickitem_p.h>
#include <QtQuick/private/qquickaccessibleattached_p.h>

#include <algorithm>

using namespace Dorvale;

namespace {

// A busy line over sooner than this is drawn but not told: by the time a reader asks,
// the next line would answer for it.
constexpr qint64 settleMilliseconds = 500;
// A reader that never asks (one that only follows the focus) holds no line up longer.
constexpr qint64 readWaitMilliseconds = 5000;
// How long a line named in place of an unread one waits for a late reader's read before
// its own event goes out after all.
constexpr qint64 lateReadWaitMilliseconds = 20000;

/// The announcer as Qt Quick tells it, noting each time its name is asked.
class AnnouncerItem final : public QAccessibleQuickItem {
public:
    explicit AnnouncerItem(LineAnnouncer* announcer)
        : QAccessibleQuickItem(announcer)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        const QString answer = QAccessibleQuickItem::text(kind);
        if (kind == QAccessible::Name) {
            static_cast<LineAnnouncer*>(item())->nameRead(answer);
        }
        return answer;
    }
};

QAccessibleInterface* announcerFactory(const QString& /*className*/, QObject* object)
{
    if (auto* announcer = qobject_cast<LineAnnouncer*>(object)) {
        return new AnnouncerItem(announcer);
    }
    return nullptr;
}

}  // namespace

LineAnnouncer::LineAnnouncer(QQuickItem* parent)
    : QQuickItem(parent)
{
    m_next.setSingleShot(true);
    connect(&m_next, &QTimer::timeout, this, &LineAnnouncer::tellDue);
    connect(this, &QQuickItem::windowChanged, this, &LineAnnouncer::awaitFirstFrameOf);
    m_clock.start();
}

void LineAnnouncer::awaitFirstFrameOf(QQuickWindow* window)
{
    disconnect(m_firstFrame);
    m_drawn = false;
    if (window == nullptr) {
        return;
    }
    // A reader meets the window once it is drawn; a line told before goes to nobody.
    // Swapped on the render thread; told on the item's own.
    m_firstFrame = connect(
        window, &QQuickWindow::frameSwapped, this,
        [this] {
            disconnect(m_firstFrame);
            m_drawn = true;
            tellDue();
        },
        Qt::QueuedConnection);
}

void LineAnnouncer::install()
{
    // Ahead of Qt Quick's own, which the first window installs.
    static const bool installed = [] {
        QAccessible::installFactory(&announcerFactory);
        return true;
    }();
    (void)installed;
}

void LineAnnouncer::lineShown(const QString& line, bool passing)
{
    // A passing line still waiting is over now; a waiting result is still told.
    std::erase_if(m_waiting, [](const Line& waiting) { return waiting.passing; });
    if (!line.isEmpty()) {
        m_waiting.push_back({line, passing, m_clock.elapsed()});
    }
    tellDue();
}

void LineAnnouncer::nameRead(const QString& name)
{
    m_readerAsks = true;
    // Asked while the event is sent, the name goes with the event: no reader has come to
    // it yet. A read answered with another line answers another event.
    if (m_awaitingRead && !m_sending && name == m_awaitedLine) {
        m_awaitingRead = false;
        // Read through the earlier event: heard, its own event is not wanted any more.
        m_namedInPlace = false;
        // Not while the reader's question is being answered.
        QMetaObject::invokeMethod(this, &LineAnnouncer::tellDue, Qt::QueuedConnection);
    }
}

void LineAnnouncer::tellDue()
{
    m_next.stop();
    const qint64 now = m_clock.elapsed();
    if ((m_waiting.empty() && !m_namedInPlace) || !m_drawn) {
        return;
    }
    // Where nothing asks the name, or nothing listens any more, no line waits for it.
    if (m_readerAsks && m_awaitingRead && QAccessible::isActive()) {
        const qint64 wait = m_namedInPlace ? lateReadWaitMilliseconds : readWaitMilliseconds;
        if (now - m_toldAt < wait) {
            m_next.start(static_cast<int>(m_toldAt + wait - now));
            return;
        }
        if (!m_namedInPlace && !m_waiting.front().passing) {
            // The reader let the line go unasked: it left, it only follows the focus, or
            // it is still busy with what came before and reads that event later. That
            // late read answers with the name now, so the next line is named in place of
            // the unread one without an event of its own: heard through the earlier event,
            // it is not heard again through its own.
            const QString line = m_waiting.front().text;
            m_waiting.pop_front();
            AccessibleEvents().nameQuietly(this, line);
            m_awaitedLine = line;
            m_toldAt = now;
            m_namedInPlace = true;
            tellDue();
            return;
        }
        // Still unread: the lines after it wait for nobody until a reader asks again.
        m_readerAsks = false;
    }
    if (m_namedInPlace) {
        // Told after all, for whoever follows the events without asking.
        m_namedInPlace = false;
        tell(m_awaitedLine);
    }
    if (m_waiting.empty()) {
        return;
    }
    const Line& first = m_waiting.front();
    if (first.passing && now - first.shownAt < settleMilliseconds) {
        m_next.start(static_cast<int>(first.shownAt + settleMilliseconds - now));
        return;
    }
    const QString line = first.text;
    m_waiting.pop_front();
    tell(line);
    if (!m_waiting.empty()) {
        tellDue();
    }
}

void LineAnnouncer::tell(const QString& line)
{
    auto* attached = qobject_cast<QQuickAccessibleAttached*>(
        qmlAttachedPropertiesObject<QQuickAccessibleAttached>(this, true));
    m_awaitingRead = QAccessible::isActive();
    m_awaitedLine = line;
    m_toldAt = m_clock.elapsed();
    m_sending = true;
    if (attached->name() != line) {
        // Sends the name change itself.
        attached->setName(line);
    } else if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
    m_sending = false;
}
