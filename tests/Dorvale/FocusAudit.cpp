#include "FocusAudit.h"

#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "LayoutItems.h"
#include "QmlHarness.h"

namespace {

/// The item's name, or the nearest named item holding it, with its class.
QString nameOf(const QQuickItem& item)
{
    for (const QQuickItem* at = &item; at != nullptr; at = at->parentItem()) {
        if (!at->objectName().isEmpty()) {
            return at->objectName();
        }
    }
    return QString::fromLatin1(item.metaObject()->className());
}

/// What of the item the window draws, in whole pixels.
QRect drawnPixels(const QQuickItem& item, const QQuickWindow& window)
{
    return DorvaleTest::LayoutItems::drawnRect(item, QRectF(0, 0, window.width(), window.height())).toAlignedRect();
}

/// Whether `stop` shows the shared focus ring. Text fields and areas go without it:
/// their caret shows where typing goes.
bool markedOrEditable(QQuickWindow& window, const QQuickItem& stop)
{
    return DorvaleTest::LayoutItems::inherits(stop, "QQuickTextInput") ||
           DorvaleTest::LayoutItems::inherits(stop, "QQuickTextEdit") || DorvaleTest::focusRingShown(window, stop);
}

QImage pixels(QQuickWindow& window, const QRect& rect)
{
    DorvaleTest::QmlHarness::settle();
    return window.grabWindow().copy(rect);
}

}  // namespace

bool DorvaleTest::focusRingShown(QQuickWindow& window, const QQuickItem& control)
{
    QList<QQuickItem*> pending{window.contentItem()};
    while (!pending.isEmpty()) {
        QQuickItem* at = pending.takeLast();
        if (at->objectName() == QLatin1String("focusMark") && at->isVisible() &&
            at->property("control").value<QQuickItem*>() == &control) {
            return true;
        }
        pending << at->childItems();
    }
    return false;
}

QStringList DorvaleTest::invisibleFocusStops(QQuickWindow& window, QStringList* visited, int limit)
{
    QStringList faults;
    QQuickItem* first = nullptr;
    for (int step = 0; step < limit; ++step) {
        QTest::keyClick(&window, Qt::Key_Tab);
        QmlHarness::settle();
        QQuickItem* stop = window.activeFocusItem();
        if (stop == nullptr) {
            faults << QStringLiteral("Tab left the window without a focused item");
            break;
        }
        if (stop == first) {
            break;
        }
        if (first == nullptr) {
            first = stop;
        }
        const QString name = nameOf(*stop);
        if (visited != nullptr) {
            *visited << name;
        }
        // A view still settling (a list arriving, a form opening) can move the control
        // between the two pictures; such a stop is looked at again once it holds still.
        QString fault;
        for (int attempt = 0; attempt < 5; ++attempt) {
            const QRect rect = drawnPixels(*stop, window);
            if (rect.isEmpty()) {
                // A control that has just come into being (a list that arrived as Tab was
                // pressed) may not be laid out yet: only one that stays undrawn is a fault.
                const QRectF frame = DorvaleTest::LayoutItems::sceneRect(*stop);
                fault = name + QStringLiteral(": focused while not drawn (%1 at %2,%3 %4x%5)")
                                   .arg(stop->isVisible() ? QStringLiteral("shown") : QStringLiteral("hidden"))
                                   .arg(frame.x())
                                   .arg(frame.y())
                                   .arg(frame.width())
                                   .arg(frame.height());
                QmlHarness::settle();
                continue;
            }
            const QImage focused = pixels(window, rect);
            const bool marked = markedOrEditable(window, *stop);
            // Elsewhere: on an item of the window's root, which lies in no scroll area, so
            // nothing scrolls while the focus is away.
            QQuickItem sink(window.contentItem());
            sink.forceActiveFocus();
            const QImage unfocused = pixels(window, rect);
            const bool unsteady = stop->hasActiveFocus() || drawnPixels(*stop, window) != rect;
            if (unsteady) {
                fault = name + QStringLiteral(": could not be seen without the focus");
            } else if (focused == unfocused) {
                fault = name + QStringLiteral(": the focus does not show");
            } else if (!marked) {
                fault = name + QStringLiteral(": the focus shows only in the style's own look");
            } else {
                fault.clear();
            }
            // Back as a Tab gives it, so the walk goes on from here.
            stop->forceActiveFocus(Qt::TabFocusReason);
            QmlHarness::settle();
            if (!unsteady) {
                break;
            }
        }
        if (!fault.isEmpty()) {
            faults << fault;
        }
    }
    return faults;
}
