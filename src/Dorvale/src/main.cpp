#include "Dorvale/DorvaleApp.h"
#include "Dorvale/LaunchCheck.h"
#include "Dorvale/QmlPlugins.h"
#include "HiddenItemEvents.h"
#include "TaskbarPresence.h"
#include "TeardownAccessibilityGuard.h"

#include "AppWindowKit/SingleInstanceGuard.h"
#include "DualEntryKit/DualEntryRules.h"
#include "FleetDeskKit/FleetDeskApply.h"
#include "LocalizationKit/Bundle.h"
#include "PlatformKit/Environment.h"
#include "PlatformKit/StandardStreams.h"
#include "PlatformKit/TemporaryDirectory.h"
#include "PlatformKit/TerminationSignals.h"

#include <QGuiApplication>
#include <QMetaObject>
#include <QSocketNotifier>

#include <chrono>
#include <cstdlib>
#include <optional>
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
    // A second launch raises the running instance's windows and ends. The claim is
    // taken first, so two launches close together cannot both become the instance.
    const auto bundleId = bundle.bundleIdentifier();
    if (bundleId && !AppWindowKit::SingleInstanceGuard::socketPath(*bundleId)) {
        // Not fatal: the window runs, but the user should know why a second one may appear.
        PlatformKit::writeToStandardError("Dorvale: no private runtime folder (XDG_RUNTIME_DIR unusable, none made in \""
                                          + PlatformKit::temporaryDirectory()
                                          + "\"); another launch will open its own window\n");
    }
    const AppWindowKit::SingleInstanceGuard::Claim claim(bundleId);
    if (!claim.isInstance()) {
        // The instance may still be starting to listen.
        (void)AppWindowKit::SingleInstanceGuard::activateInstance(bundleId, std::chrono::seconds(5));
        return 0;
    }

    // Before any thread starts: a termination request quits in order, like the menu's Quit.
    const int terminationRequests = PlatformKit::TerminationSignals::readableOnRequest();
    QGuiApplication application(argc, argv);
    // A screen reader listening must not bring the window down as its pieces are destroyed.
    Dorvale::TeardownAccessibilityGuard::install();
    // Nor meet a control while it is hidden, and so take it for one with no place.
    Dorvale::HiddenItemEvents::install();
    QSocketNotifier terminationNotifier(terminationRequests, QSocketNotifier::Read);
    QObject::connect(&terminationNotifier, &QSocketNotifier::activated, [] { QCoreApplication::quit(); });
    Dorvale::DorvaleApp app(Dorvale::AppModelSetup{.home = PlatformKit::homeDirectory()});
    std::optional<AppWindowKit::SingleInstanceGuard::Listener> listener;
    listener.emplace(bundleId, [&app] {
        QMetaObject::invokeMethod(&app, [&app] { app.reopen(); }, Qt::QueuedConnection);
    });
    // Launching is about to finish: the dock policy may take the taskbar entry before
    // the first window appears.
    Dorvale::TaskbarPresence::install();
    FleetDeskKit::FleetDeskApply::postWillFinishLaunching();
    if (app.openFirstWindow() == nullptr) {
        return 1;
    }
    app.finishLaunching();
    const int status = QGuiApplication::exec();
    // Quitting ends the process within about two seconds whatever runs: jobs are asked to
    // stop, and one that does not end in time is abandoned with the process. Nothing is
    // left half-written, as every store and the install path write atomically.
    if (!app.model().shutDown(std::chrono::milliseconds(1000))) {
        listener.reset();
        PlatformKit::writeToStandardError("Dorvale: quitting without waiting for work still running\n");
        std::_Exit(status);
    }
    return status;
}
