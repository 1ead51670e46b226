#include "HiddenItemEvents.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQuick/private/qquickitem_p.h>

#include <cassert>
#include <utility>

using namespace Dorvale;

namespace {

// What an item told before a listener could meet it shown, told once it can; the rest it
// told then (states, text, values) a listener reads afresh. And whether a listener has met
// it shown, so has its place already.
enum Told : unsigned {
    metShown = 1U << 0U,
    created = 1U << 1U,
    named = 1U << 2U,
    described = 1U << 3U,
    focused = 1U << 4U,
};

struct Holding {
    QAccessible::UpdateHandler next = nullptr;
    // By item, until it is destroyed.
    QHash<const QObject*, unsigned> told;
    // Shown items first heard of in this turn of the event loop, told at its end.
    QList<QPointer<QQuickItem>> waiting;
};

Holding& holding()
{
    // Never destroyed: items destroyed late at exit still reach it.
    static Holding* const state = new Holding();
    return *state;
}

unsigned& toldOf(QQuickItem* item)
{
    Holding& state = holding();
    auto found = state.told.find(item);
    if (found == state.told.end()) {
        QObject::connect(item, &QObject::destroyed, [item] { holding().told.remove(item); });
        found = state.told.insert(item, 0U);
    }
    return *found;
}

void pass(QQuickItem* item, QAccessible::Event type)
{
    QAccessibleEvent event(item, type);
    holding().next(&event);
}

/// Passes `event` (if any) on about a shown item, after what the item held back until now.
void tellShown(QQuickItem* item, QAccessibleEvent* event)
{
    unsigned& told = toldOf(item);
    const unsigned held = told;
    told = metShown;
    if ((held & created) != 0U) {
        pass(item, QAccessible::ObjectCreated);
    }
    if ((held & named) != 0U) {
        pass(item, QAccessible::NameChanged);
    }
    if ((held & described) != 0U) {
        pass(item, QAccessible::DescriptionChanged);
    }
    if (event != nullptr) {
        holding().next(event);
    }
    if ((held & focused) != 0U && item->hasActiveFocus()) {
        pass(item, QAccessible::Focus);
    }
}

void hold(QQuickItem* item, QAccessible::Event type)
{
    unsigned& told = toldOf(item);
    switch (type) {
    case QAccessible::ObjectCreated:
        told |= created;
        break;
    case QAccessible::NameChanged:
        told |= named;
        break;
    case QAccessible::DescriptionChanged:
        told |= described;
        break;
    case QAccessible::Focus:
        told |= focused;
        break;
    default:
        break;
    }
}

/// At the end of the turn: what is still shown is told; what was hidden meanwhile (a
/// block made and hidden by its bindings) waits until it is shown.
void tellWaiting()
{
    const QList<QPointer<QQuickItem>> waiting = std::exchange(holding().waiting, {});
    for (const QPointer<QQuickItem>& item : waiting) {
        if (item != nullptr && item->isVisible() && (holding().told.value(item) & ~metShown) != 0U) {
            tellShown(item, nullptr);
        }
    }
}

void holdWhileHidden(QAccessibleEvent* event)
{
    Holding& state = holding();
    auto* item = qobject_cast<QQuickItem*>(event->object());
    const QAccessible::Event type = event->type();
    // A destroyed item is told about its parent, and is gone right after.
    if (item == nullptr || type == QAccessible::ObjectDestroyed) {
        state.next(event);
        return;
    }
    if (!item->isVisible()) {
        if (type == QAccessible::ObjectHide) {
            // Whoever met it shown knows its place already; nobody else is to meet it now.
            if ((state.told.value(item) & metShown) != 0U) {
                state.next(event);
            }
            return;
        }
        hold(item, type);
        return;
    }
    // A listener asks about an event only once the event loop turns: an item first heard
    // of now may be hidden by then (a block made, then hidden by its own bindings). What
    // it is called waits for the turn's end; what an item being made does besides (its
    // text and states set) nobody has met it to follow.
    const bool firstHeard = (state.told.value(item) & metShown) == 0U;
    const bool made = QQuickItemPrivate::get(item)->componentComplete;
    if (firstHeard && (!made || type == QAccessible::ObjectCreated || type == QAccessible::NameChanged
                       || type == QAccessible::DescriptionChanged)) {
        hold(item, type);
        if (state.waiting.isEmpty()) {
            QMetaObject::invokeMethod(QCoreApplication::instance(), &tellWaiting, Qt::QueuedConnection);
        }
        state.waiting.append(item);
        return;
    }
    tellShown(item, event);
}

}  // namespace

void HiddenItemEvents::install()
{
    Holding& state = holding();
    assert(state.next == nullptr && "installed once");
    state.next = QAccessible::installUpdateHandler(&holdWhileHidden);
    assert(state.next != nullptr && "passes what it does not hold to the handler installed before");
}
