/*
 * Opens either the account sign-in page or the desktop application through the workspace service.
 * Without a plain word the application is located by its bundle identifier, starting with the
 * bundle around this executable.
 */
#include "DorvaleCLI/Commands.h"

#include "DorvaleCLI/CommandExit.h"
#include "DorvaleCLI/HubBundle.h"
#include "DorvaleCLI/OptionParser.h"
#include "DorvaleCLI/Output.h"

#include "DorvaleCore/DorvalePaths.h"

#include "AppScanKit/AppScan.h"

#include "PlatformKit/Environment.h"

using namespace DorvaleCLI;

namespace {

/// Seconds the desktop's opener may take to hand the page to the browser.
constexpr double signInOpenTimeout = 30;

}  // namespace

void Commands::runOpen(const std::vector<std::string>& rest, CLIServices& services)
{
    const CLIOptions options = takeOptions(rest);
    if (!options.positionals.empty() && options.positionals.front() != "sign-in") {
        throw CommandExit::usage("open | open sign-in");
    }
    // Empties the output buffer before another program is started, so that earlier text is not
    // held back behind it.
    Output::flush();
    if (!options.positionals.empty()) {
        services.workspace().open(services.software().accountStatus().signInURL, signInOpenTimeout);
        return;
    }
    const std::string bundleID(DorvaleCore::DorvalePaths::appBundleID);
    const auto bundle =
        HubBundle::locate(bundleID, PlatformKit::currentExecutablePath(), AppScanKit::AppScan::installSearchRoots());
    // The search covers this executable's own bundle and the install roots, so the failure means
    // neither gave a match.
    if (!bundle) {
        throw CommandExit::failure("no application with the bundle identifier " + bundleID + " can be started");
    }
    services.workspace().open(*bundle, std::nullopt);
}
