#include "Dorvale/DorvaleApp.h"
#include "Dorvale/LaunchCheck.h"
#include "Dorvale/QmlPlugins.h"
#include "TaskbarPresence.h"

#include "AppWindowKit/SingleInstanceGuard.h"
#include "DualEntryKit/DualEntryRules.h"
#include "FleetDeskKit/FleetDeskApply.h"
#include "LocalizationKit/Bundle.h"
#include "PlatformKit/Environment.h"
#include "PlatformKit/StandardStreams.h"

#include <QGuiApplication>
#include <QMetaObject>

#include <string>
#include <vector>

int main(int argc, char* argv[])
{
    const std::vector<std::string> commandLine(argv, argv + argc);
    // Misuse is a usage error whatever the display: the guard runs before anything else.
    const LocalizationKit::Bundle bundle = LocalizationKit::Bundle::main();
    DualEntryKit::DualEntryRules::exitIfMisusedFromIdentity(bundle, commandLine, Dorvale::LaunchCheck::misuseExitCode);
    if (!Dorvale::LaunchCheck::hasGraphicalDisplay(PlatformKit::currentEnvironment())) {
        PlatformKit::writeToStandardError(Dorvale::LaunchCheck::noDisplayMessage());
        return Dorvale::LaunchCheck::noDisplayExitCode;
    }
    // A second launch raises the running instance's windows and ends.
    const auto bundleId = bundle.bundleIdentifier();
    if (AppWindowKit::SingleInstanceGuard::isDuplicate(true, bundleId)) {
        return 0;
    }

    QGuiApplication application(argc, argv);
    Dorvale::DorvaleApp app(Dorvale::AppModelSetup{.home = PlatformKit::homeDirectory()});
    const AppWindowKit::SingleInstanceGuard::Listener listener(bundleId, [&app] {
        QMetaObject::invokeMethod(&app, [&app] { app.reopen(); }, Qt::QueuedConnection);
    });
    // Launching is about to finish: the dock policy may take the taskbar entry before
    // the first window appears.
    Dorvale::TaskbarPresence::install();
    FleetDeskKit::FleetDeskApply::postWillFinishLaunching();
    if (app.openHubWindow() == nullptr) {
        return 1;
    }
    app.finishLaunching();
    return QGuiApplication::exec();
}
