#pragma once

#include <QElapsedTimer>
#include <QMetaObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <deque>

namespace Dorvale {

/// An item heard by the lines it tells, each as a screen reader hears it. The reader is
/// sent the item, not the text, and asks its name when the event arrives: so the name
/// changes only when a line is told, and the next line waits until the reader has asked
/// (or was given long enough), while one asks at all: a reader that let a line go
/// unasked is not waited for again until it asks. A passing line (a busy line) is told
/// only if it is still shown after a short settle; any other line is told once each time
/// it is shown, also when it reads as the line told before. Nothing is told before the
/// window has first been drawn: a line shown from the start is told then, once. Only the
/// read that answers the line's own event lets the next line go: one asked while the event
/// is being sent (the bridge packing it) or one that reads another line is not that read.
/// When a line goes unasked, the next is named in its place without an event, as a reader
/// still to come to the unread event reads it through that one; its own event follows
/// only if no read comes for a longer while.
// Not final: QML instantiates a subclass of each registered type.
class LineAnnouncer : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit LineAnnouncer(QQuickItem* parent = nullptr);

    /// Call once, after the QGuiApplication exists and before any window is built; later
    /// calls do nothing.
    static void install();

    /// A line is shown now; `passing` when it is over as soon as the next line is shown.
    Q_INVOKABLE void lineShown(const QString& line, bool passing);
    /// Assistive technology asked the name and is answered `name`.
    void nameRead(const QString& name);

private:
    struct Line {
        QString text;
        bool passing = false;
        qint64 shownAt = 0;
    };

    void tellDue();
    void tell(const QString& line);

    void awaitFirstFrameOf(QQuickWindow* window);

    std::deque<Line> m_waiting;
    QTimer m_next;
    QMetaObject::Connection m_firstFrame;
    bool m_drawn = false;
    QElapsedTimer m_clock;
    bool m_readerAsks = false;
    bool m_awaitingRead = false;
    /// The line whose event a read must answer to let the next line go.
    QString m_awaitedLine;
    bool m_sending = false;
    /// The awaited line was named in place of a line whose event went unread, without an
    /// event of its own.
    bool m_namedInPlace = false;
    qint64 m_toldAt = 0;
};

}  // namespace Dorvale
