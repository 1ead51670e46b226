#include "Dorvale/ReturnKeyActivation.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>

using namespace Dorvale;

namespace {

bool isReturn(const QKeyEvent& key)
{
    return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter)
           && (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

/// A button of Qt Quick Controls (Button, CheckBox, ItemDelegate, MenuBarItem, …).
bool isButton(const QQuickItem* item)
{
    return item != nullptr && item->inherits("QQuickAbstractButton") && item->isEnabled();
}

}  // namespace

bool ReturnKeyActivation::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease) {
        return false;
    }
    auto* window = qobject_cast<QQuickWindow*>(watched);
    if (window == nullptr) {
        return false;
    }
    const auto& key = static_cast<const QKeyEvent&>(*event);
    if (!isReturn(key) || !isButton(window->activeFocusItem())) {
        return false;
    }
    // The press of the button's own key, then its release: the button emits clicked (and
    // toggles when checkable) exactly as for Space. The Return release is swallowed too.
    if (type == QEvent::KeyPress && !key.isAutoRepeat()) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(window, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(window, &release);
    }
    return true;
}
