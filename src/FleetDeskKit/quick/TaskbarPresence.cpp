#include "TaskbarPresence.h"

#include "FleetDeskKit/FleetDeskApply.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QWindow>

using namespace Dorvale;
using FleetDeskKit::ActivationPolicy;

namespace {

/// Applies the current policy to each window as it is shown, so windows opened after a
/// change follow it without knowing of it.
class ShowWatcher final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto* window = qobject_cast<QWindow*>(watched); window != nullptr && window->isTopLevel()) {
                TaskbarPresence::apply(*window, FleetDeskKit::FleetDeskApply::currentPolicy());
            }
        }
        return false;
    }
};

void onGuiThread(std::function<void()> work)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) {
        return;
    }
    if (QThread::currentThread() == application->thread()) {
        work();
    } else {
        QMetaObject::invokeMethod(application, std::move(work), Qt::QueuedConnection);
    }
}

void applyToAll(ActivationPolicy policy)
{
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        TaskbarPresence::apply(*window, policy);
    }
}

}  // namespace

void TaskbarPresence::install()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) {
        return;
    }
    static QPointer<ShowWatcher> watcher;
    if (!watcher) {
        watcher = new ShowWatcher(application);
        application->installEventFilter(watcher);
    }
    // The setter may run on the observer's thread; windows are touched on the GUI thread.
    FleetDeskKit::FleetDeskApply::setPolicyApplier(
        [](ActivationPolicy policy) { onGuiThread([policy] { applyToAll(policy); }); });
    FleetDeskKit::FleetDeskApply::setActivator([] {
        onGuiThread([] {
            for (QWindow* window : QGuiApplication::topLevelWindows()) {
                if (window->isVisible() && hasTaskbarEntry(*window)) {
                    window->raise();
                    window->requestActivate();
                    return;
                }
            }
        });
    });
    FleetDeskKit::FleetDeskApply::setMainThreadDispatcher([](std::function<void()> work) { onGuiThread(std::move(work)); });
    applyToAll(FleetDeskKit::FleetDeskApply::currentPolicy());
}

void TaskbarPresence::apply(QWindow& window, ActivationPolicy policy)
{
    // Only ordinary windows lose their entry, and only those we turned get it back: a
    // window that is a tool window of its own accord stays one.
    static const char* const turned = "dorvaleTaskbarEntryTaken";
    const Qt::WindowFlags flags = window.flags();
    if (FleetDeskKit::hidesTaskbarEntry(policy)) {
        if (window.type() == Qt::Window) {
            window.setProperty(turned, true);
            window.setFlags((flags & ~Qt::WindowType_Mask) | Qt::Tool);
        }
    } else if (window.type() == Qt::Tool && window.property(turned).toBool()) {
        window.setProperty(turned, false);
        window.setFlags((flags & ~Qt::WindowType_Mask) | Qt::Window);
    }
}

bool TaskbarPresence::hasTaskbarEntry(const QWindow& window)
{
    return window.type() == Qt::Window;
}
