#include "TeardownAccessibilityGuard.h"

#include <QAccessible>
#include <QQuickItem>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>
#include <QtQuick/private/qquickitem_p.h>

#include <cassert>
#include <typeinfo>

using namespace Dorvale;

namespace {

// Whether the object is a Qt Quick item inside ~QQuickItem. By then the destructors of the
// classes built on QQuickItem have run, so the object is a plain QQuickItem again, while
// its private part is still that of the class it was made as. A plain QQuickItem is made
// with a plain private part, so the two differ only during that destructor.
//
// Why it matters: ~QQuickItem takes the item out of its parent; an item under a hidden
// parent (a closed popup's list, a pane being closed) thereby turns visible, and sends
// ObjectShow (or a state change) about itself. A bridge with listeners asks that item
// for its role to name the event; the private part of a control answers through a
// virtual function of the control, which the object no longer has, and the call runs
// unrelated code on the item's memory. The item's next signal then crashes. A list's
// delegate model deleting its delegates at teardown does exactly this for every used
// chooser and menu.
bool isTearingDown(const QObject* object)
{
    const auto* item = dynamic_cast<const QQuickItem*>(object);
    if (item == nullptr) {
        return false;
    }
    return typeid(*item) == typeid(QQuickItem) && typeid(*QQuickItemPrivate::get(item)) != typeid(QQuickItemPrivate);
}

void forwardUnlessTearingDown(QAccessibleEvent* event)
{
    // Nothing a listener could still ask about: the item is gone right after.
    if (isTearingDown(event->object())) {
        return;
    }
    // What QAccessible does itself when no handler is installed.
    QPlatformIntegration* integration = QGuiApplicationPrivate::platformIntegration();
    if (QPlatformAccessibility* bridge = integration != nullptr ? integration->accessibility() : nullptr) {
        bridge->notifyAccessibilityUpdate(event);
    }
}

}  // namespace

void TeardownAccessibilityGuard::install()
{
    [[maybe_unused]] const QAccessible::UpdateHandler previous =
        QAccessible::installUpdateHandler(&forwardUnlessTearingDown);
    assert(previous == nullptr && "the guard forwards to the platform's bridge, not to another handler");
}
