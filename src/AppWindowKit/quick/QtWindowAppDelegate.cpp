/*
 * Connects the toolkit-independent window delegate to Qt and adds helpers for window sizing and
 * single-window menus. Launching runs in two steps: willFinishLaunching settles whether this
 * process may go on, and didFinishLaunching then applies the last-window rule and activates the
 * application. The terminate callback and the first step share a flag, through which a duplicate
 * is noticed before the event loop runs. A later launch's request arrives through the listener and
 * is posted to this object's thread, where it repeats the activation and emits a signal.
 */
#include "QtWindowAppDelegate.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QQuickItem>
#include <QWindow>

#include <algorithm>
#include <cmath>

using namespace Dorvale;

// qtShell() runs before this class's own members are initialized. That works because it only
// stores `this` in a callback and touches no member until the callback is called.
QtWindowAppDelegate::QtWindowAppDelegate(QObject* parent) : QObject(parent), StandardWindowAppDelegate(qtShell()) {}

QtWindowAppDelegate::QtWindowAppDelegate(std::optional<std::string> bundleId, QObject* parent)
    : QObject(parent), StandardWindowAppDelegate(qtShell()), m_bundleId(std::move(bundleId))
{
}

QtWindowAppDelegate::~QtWindowAppDelegate() = default;

AppWindowKit::StandardWindowAppDelegate::Shell QtWindowAppDelegate::qtShell()
{
    return {
        // Queued: the delegate runs inside launching, before the event loop turns.
        [this] {
            // Set at once, while the exit waits in the queue: willFinishLaunching reads the flag
            // straight after the base class returns. A direct exit() before the event loop starts
            // would have no effect.
            m_terminated = true;
            QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        },
        [] {
            for (QWindow* window : QGuiApplication::topLevelWindows()) {
                if (window->isVisible()) {
                    window->raise();
                    window->requestActivate();
                }
            }
        },
    };
}

QString QtWindowAppDelegate::activationPolicyText() const
{
    return m_policy == FleetDeskKit::ActivationPolicy::regular ? QStringLiteral("regular") : QStringLiteral("accessory");
}

void QtWindowAppDelegate::setActivationPolicyText(const QString& policy)
{
    // Nothing asks for "prohibited"; it counts as accessory anyway.
    const auto wanted = policy == u"regular" ? FleetDeskKit::ActivationPolicy::regular : FleetDeskKit::ActivationPolicy::accessory;
    // Signalling only real changes keeps bindings from being re-evaluated for nothing; the three
    // properties share this signal.
    if (wanted != m_policy) {
        m_policy = wanted;
        Q_EMIT changed();
    }
}

void QtWindowAppDelegate::setTerminatesAfterLastWindowClosed(bool terminates)
{
    if (terminates != m_terminates) {
        m_terminates = terminates;
        Q_EMIT changed();
    }
}

void QtWindowAppDelegate::setEnforcesSingleInstance(bool enforces)
{
    if (enforces != m_singleInstance) {
        m_singleInstance = enforces;
        Q_EMIT changed();
    }
}

std::optional<std::string> QtWindowAppDelegate::bundleIdentifier() const
{
    // The outer optional says whether the caller supplied an identifier at all. One supplied as
    // absent is returned as absent, without falling back to the base class.
    return m_bundleId ? *m_bundleId : StandardWindowAppDelegate::bundleIdentifier();
}

bool QtWindowAppDelegate::willFinishLaunching()
{
    m_terminated = false;
    applicationWillFinishLaunching();
    if (m_terminated) {
        return false;
    }
    if (enforcesSingleInstance()) {
        // Created only after the duplicate check, which would otherwise find this process's own
        // socket. The callback runs on the listener's thread, so the queued call moves the work to
        // this object's thread.
        m_listener = std::make_unique<AppWindowKit::SingleInstanceGuard::Listener>(bundleIdentifier(), [this] {
            QMetaObject::invokeMethod(this, [this] {
                applicationDidFinishLaunching();
                Q_EMIT activated();
            }, Qt::QueuedConnection);
        });
    }
    return true;
}

void QtWindowAppDelegate::didFinishLaunching()
{
    // The rule is read at this moment; changing the property later does not reach Qt until this
    // method runs again.
    QGuiApplication::setQuitOnLastWindowClosed(applicationShouldTerminateAfterLastWindowClosed());
    applicationDidFinishLaunching();
}

void QtWindowAppDelegate::applyStandardSizing(QQuickWindow* window, double defaultWidth, double defaultHeight)
{
    if (window == nullptr) {
        return;
    }
    const AppWindowKit::StandardWindowSizing sizing = AppWindowKit::standardWindowSizing(defaultWidth, defaultHeight);
    window->resize(static_cast<int>(sizing.defaultWidth), static_cast<int>(sizing.defaultHeight));
    if (!sizing.minimumFromContent) {
        return;
    }
    double minimumWidth = 0;
    double minimumHeight = 0;
    // An ApplicationWindow lays its content out in an item of its own.
    auto* content = window->property("contentItem").value<QQuickItem*>();
    if (content == nullptr) {
        content = window->contentItem();
    }
    for (QQuickItem* child : content->childItems()) {
        // Width and height are maximized separately over the direct children: 300×500 and 400×200
        // give a minimum of 400×500.
        minimumWidth = std::max(minimumWidth, child->implicitWidth());
        minimumHeight = std::max(minimumHeight, child->implicitHeight());
    }
    // Rounding up keeps a fractional size from being cut: 400.2 becomes 401.
    window->setMinimumSize(QSize(static_cast<int>(std::ceil(minimumWidth)), static_cast<int>(std::ceil(minimumHeight))));
}

namespace {

/// Takes the menu entry that shows `action` out of `menu` (a Menu), if it holds one.
void removeMenuEntry(QObject* menu, QObject* action)
{
    const QVariant count = menu != nullptr ? menu->property("count") : QVariant();
    // A command's parent need not be a menu; without a count and an itemAt(int) method there is
    // nothing to remove.
    if (!count.isValid() || menu->metaObject()->indexOfMethod("itemAt(int)") < 0) {
        return;
    }
    // Runs backwards because a removal shifts the later entries down, which would make a forward
    // loop skip one.
    for (int index = count.toInt() - 1; index >= 0; --index) {
        QQuickItem* entry = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, index));
        if (entry != nullptr && entry->property("action").value<QObject*>() == action) {
            QMetaObject::invokeMethod(menu, "removeItem", Q_ARG(QQuickItem*, entry));
        }
    }
}

}  // namespace

int QtWindowAppDelegate::applySingleWindow(QQuickWindow* window)
{
    if (window == nullptr) {
        return 0;
    }
    int taken = 0;
    for (QObject* command : window->findChildren<QObject*>()) {
        if (command->property("sceneCommandPlace").toString() != u"newItem") {
            continue;
        }
        removeMenuEntry(command->parent(), command);
        // Disabling is separate from the removal, so a command that sits in no menu is switched
        // off and counted as well.
        command->setProperty("enabled", false);
        ++taken;
    }
    return taken;
}
