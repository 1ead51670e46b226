#include "Dorvale/DorvaleApp.h"

#include "FleetDeskKit/ActivationPolicy.h"
#include "FleetDeskKit/FleetDeskMode.h"
#include "PlatformKit/Environment.h"
#include "StateMirrorKit/TerminationRegistry.h"
#include "StateRootKit/HealthPulse.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QTimer>
#include <QUrl>

using namespace Dorvale;

DorvaleApp::DorvaleApp(AppModelSetup setup, QObject* parent)
    : QObject(parent)
    , m_model(std::make_unique<AppModel>(std::move(setup)))
{
    QGuiApplication::setQuitOnLastWindowClosed(false);
    connect(m_model.get(), &AppModel::newWindowRequested, this, [this] { openHubWindow(); });
    connect(m_model.get(), &AppModel::quitRequested, this, [] { QCoreApplication::quit(); });
    connect(m_model.get(), &AppModel::settingsRequested, this, [this] { openSettingsWindow(); });
    // Quitting is the one moment the registered policies (e.g. stopping helpers) must run.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
            [] { StateMirrorKit::TerminationRegistry::shared().applyAll(); });
}

DorvaleApp::~DorvaleApp()
{
    for (const QPointer<QQuickWindow>& window : m_windows) {
        delete window.data();
    }
    delete m_settingsWindow.data();
}

QQuickWindow* DorvaleApp::openHubWindow()
{
    QQmlComponent component(&m_engine, QUrl(QStringLiteral("qrc:/Dorvale/qml/DorvaleHubView.qml")));
    QObject* root = component.createWithInitialProperties({{QStringLiteral("model"), QVariant::fromValue(m_model.get())}});
    auto* window = qobject_cast<QQuickWindow*>(root);
    if (window == nullptr) {
        qCritical("Dorvale: the hub window did not build: %s", qPrintable(component.errorString()));
        delete root;
        return nullptr;
    }
    // A closed window is gone for good; New Window makes a fresh one.
    window->setFlag(Qt::Window);
    connect(window, &QWindow::visibleChanged, window, [window](bool visible) {
        if (!visible) {
            window->deleteLater();
        }
    });
    m_windows.emplace_back(window);
    window->show();
    return window;
}

std::vector<QQuickWindow*> DorvaleApp::hubWindows() const
{
    std::vector<QQuickWindow*> open;
    for (const QPointer<QQuickWindow>& window : m_windows) {
        if (window && window->isVisible()) {
            open.push_back(window.data());
        }
    }
    return open;
}

void DorvaleApp::reopen()
{
    const auto open = hubWindows();
    if (open.empty()) {
        openHubWindow();
        return;
    }
    open.front()->show();
    open.front()->raise();
    open.front()->requestActivate();
}

void DorvaleApp::finishLaunching()
{
    (void)FleetDeskKit::FleetDeskMode::applyActivationPolicy(FleetDeskKit::ActivationPolicy::regular);
    StateRootKit::HealthPulse::publish("dorvale", "ok", std::nullopt, PlatformKit::currentEnvironment(),
                                       m_model->setup().home);
    // On a later turn, once the first window exists.
    QTimer::singleShot(0, this, [this] { reopen(); });
}
