#include "Dorvale/DorvaleApp.h"

#include "Dorvale/HeroImageSource.h"
#include "Dorvale/ReturnKeyActivation.h"

#include "FleetDeskKit/ActivationPolicy.h"
#include "LocalizationKit/Bundle.h"
#include "FleetDeskKit/FleetDeskMode.h"
#include "PlatformKit/Environment.h"
#include "quick/HiddenTextAccessible.h"
#include "quick/LineAnnouncer.h"
#include "StateMirrorKit/TerminationRegistry.h"
#include "StateRootKit/HealthPulse.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQmlComponent>
#include <QTimer>
#include <QUrl>

#include <utility>

using namespace Dorvale;

namespace {

// Silent unless asked for (QT_LOGGING_RULES="dorvale.app.info=true"): what the shell did
// with its windows, for whoever watches a running instance from outside.
Q_LOGGING_CATEGORY(shellLog, "dorvale.app", QtWarningMsg)

}  // namespace

DorvaleApp::DorvaleApp(AppModelSetup setup, QObject* parent)
    : QObject(parent)
    , m_model(std::make_unique<AppModel>(std::move(setup)))
    , m_updates(std::make_unique<FennexUpdates>(
          FennexUpdatesSetup{LocalizationKit::Bundle::main().path(), m_model->loc().kit().manager().baseBundle()}))
{
    // The module's qmldir lies at the resource root: `import Dorvale` finds the kit views.
    m_engine.addImportPath(QStringLiteral("qrc:/"));
    connect(m_updates.get(), &FennexUpdates::dialogRequested, this, [this] { showUpdateDialog(); });
    // The kit's texts follow the application's language choice.
    connect(&m_model->loc(), &AppLocalization::languageChanged, m_updates.get(), &FennexUpdates::syncFromDefaults);
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // Password and token fields are heard by their labels, never by what is typed.
    HiddenTextAccessible::install();
    // The status line is heard line by line as a reader asks it.
    LineAnnouncer::install();
    // Return presses the focused button in every window, the sheets' own included.
    QCoreApplication::instance()->installEventFilter(new ReturnKeyActivation(this));
    // Room for the catalogue's icons at their shown size.
    m_heroImages = new StoreImageProvider(std::make_shared<HeroImageSource>(m_model->heroImages()), 16 * 1024);
    m_engine.addImageProvider(QString::fromLatin1(StoreImageProvider::heroProviderId), m_heroImages);
    connect(m_model.get(), &AppModel::newWindowRequested, this, [this] { openHubWindow(); });
    connect(m_model.get(), &AppModel::quitRequested, this, [] { QCoreApplication::quit(); });
    connect(m_model.get(), &AppModel::settingsRequested, this, [this] { openSettingsWindow(); });
    // Quitting is the one moment the registered policies (e.g. stopping helpers) must run.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
            [] { StateMirrorKit::TerminationRegistry::shared().applyAll(); });
}

DorvaleApp::~DorvaleApp()
{
    delete m_updateDialog.data();
    for (const QPointer<QQuickWindow>& window : m_windows) {
        delete window.data();
    }
    delete m_settingsWindow.data();
}

QQuickWindow* DorvaleApp::buildWindow(const QString& qmlFile, const char* what, QVariantMap properties)
{
    QQmlComponent component(&m_engine, QUrl(QStringLiteral("qrc:/Dorvale/qml/") + qmlFile));
    properties.insert(QStringLiteral("model"), QVariant::fromValue(m_model.get()));
    QObject* root = component.createWithInitialProperties(properties);
    auto* window = qobject_cast<QQuickWindow*>(root);
    if (window == nullptr) {
        qCritical("Dorvale: the %s window did not build: %s", what, qPrintable(component.errorString()));
        delete root;
        return nullptr;
    }
    // A closed window is gone for good; the next command builds a fresh one.
    window->setFlag(Qt::Window);
    connect(window, &QWindow::visibleChanged, window, [window](bool visible) {
        if (!visible) {
            window->deleteLater();
        }
    });
    return window;
}

QQuickWindow* DorvaleApp::openHubWindow()
{
    return showNewHubWindow({});
}

QQuickWindow* DorvaleApp::showNewHubWindow(QVariantMap properties)
{
    QQuickWindow* window = buildWindow(QStringLiteral("DorvaleHubView.qml"), "hub", std::move(properties));
    if (window == nullptr) {
        return nullptr;
    }
    m_windows.emplace_back(window);
    window->show();
    return window;
}

QQuickWindow* DorvaleApp::openFirstWindow()
{
    m_model->refresh();
    return showNewHubWindow({{QStringLiteral("loadingBeforeShown"), true}});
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
        qCInfo(shellLog, "reopen: no hub window open, opening one");
        openHubWindow();
        return;
    }
    qCInfo(shellLog, "reopen: raising the first hub window");
    open.front()->show();
    open.front()->raise();
    open.front()->requestActivate();
}

void DorvaleApp::showUpdateDialog()
{
    if (!m_updateDialog) {
        QQmlComponent component(&m_engine, QUrl(QStringLiteral("qrc:/FennexUpdateKit/qml/FennexUpdateDialog.qml")));
        QObject* root =
            component.createWithInitialProperties({{QStringLiteral("updates"), QVariant::fromValue(m_updates.get())}});
        m_updateDialog = qobject_cast<QQuickWindow*>(root);
        if (!m_updateDialog) {
            qCritical("Dorvale: the update dialog did not build: %s", qPrintable(component.errorString()));
            delete root;
            return;
        }
    }
    m_updateDialog->show();
    m_updateDialog->raise();
    m_updateDialog->requestActivate();
}

void DorvaleApp::finishLaunching()
{
    m_updates->start();
    (void)FleetDeskKit::FleetDeskMode::applyActivationPolicy(FleetDeskKit::ActivationPolicy::regular);
    StateRootKit::HealthPulse::publish("dorvale", "ok", std::nullopt, PlatformKit::currentEnvironment(),
                                       m_model->setup().home);
    // On a later turn, once the first window exists.
    QTimer::singleShot(0, this, [this] { reopen(); });
    Q_EMIT didFinishLaunching();
}
