/*
 * Decides from the mode, environment and command line whether the GUI executable was started as
 * the tool, and if so explains and ends the process. exitIfMisusedFromIdentity is the outer entry:
 * it loads the profile and passes it to exitIfMisusedAsCLI, which asks isMisusedAsCLI and prints
 * misuseMessage. The order of the tests matters, since the first one that applies settles the
 * answer.
 */
#include "DualEntryKit/DualEntryRules.h"

#include "InstallHealthKit/StaleInstallIndex.h"
#include "PackageIdentityKit/AppIdentityLocator.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/StandardStreams.h"

#include <cstdlib>

using namespace DualEntryKit;

bool DualEntryRules::isMisusedAsCLI(const DualEntryProfile& profile,
                                    const std::vector<std::string>& commandLine,
                                    const PlatformKit::EnvironmentMap& environment)
{
    // In argv mode one executable serves as both programs, so tool arguments are expected.
    if (profile.mode == DualEntryMode::argv) {
        return false;
    }
    if (const auto marker = environment.find(std::string(delegationMarkerKey));
        marker != environment.end() && marker->second == delegationMarkerValue) {
        return false;
    }
    if (commandLine.empty()) {
        return false;
    }
    // The name is taken from argv[0] without resolving it, so a link named like the tool counts
    // even though it leads to the GUI.
    if (profile.cliNames().contains(PlatformKit::lastPathComponent(commandLine[0]))) {
        return true;
    }
    if (commandLine.size() == 1) {
        return false;
    }
    const std::string& second = commandLine[1];
    if (profile.cliSubcommands.contains(second)) {
        return true;
    }
    // Let through only as the sole argument; with a further one the bundle test below decides.
    if (commandLine.size() == 2 && second.starts_with("--permission-bootstrap=")) {
        return false;
    }
    // macOS takes overrides of user defaults in this form, such as "-NSDocumentRevisionsDebugMode
    // YES".
    if (second.starts_with("-NS")) {
        return false;
    }
    // Any other argument is misuse only inside a bundle. "Foo.app/Contents/MacOS/Foo x" is
    // stopped, while a build outside a bundle may take "x".
    return PackageIdentityKit::AppIdentityLocator::resolveExecutable(commandLine[0]).find(".app/Contents/MacOS/") != std::string::npos;
}

std::string DualEntryRules::misuseMessage(const DualEntryProfile& profile, const std::vector<std::string>& commandLine)
{
    const std::string name = commandLine.empty() ? std::string() : PlatformKit::lastPathComponent(commandLine[0]);
    std::string detail;
    // The name is tested first, as in isMisusedAsCLI. For a tool "foo", "foo sync" gives
    // "argv0=foo" and "Foo sync" gives "subcommand=sync".
    if (!commandLine.empty() && profile.cliNames().contains(name)) {
        detail = "argv0=" + name;
    } else {
        detail = "subcommand=" + (commandLine.size() > 1 ? commandLine[1] : std::string("?"));
    }
    const std::string& gui = profile.guiExecutableName;
    return "error: GUI binary " + gui + " invoked as CLI (" + detail + ").\n"
         + "PATH CLI is the Helpers symlink inside the app — ship the app (`ordwin ship`).\n"
         + "Never symlink .app/Contents/MacOS/" + gui + " to brew bin.";
}

void DualEntryRules::exitIfMisusedAsCLI(const DualEntryProfile& profile,
                                        const std::vector<std::string>& commandLine,
                                        const PlatformKit::EnvironmentMap& environment,
                                        std::int32_t exitCode)
{
    if (!isMisusedAsCLI(profile, commandLine, environment)) {
        return;
    }
    PlatformKit::writeToStandardError(misuseMessage(profile, commandLine));
    // std::exit runs exit handlers and destroys static objects, but the callers' local objects are
    // not destroyed.
    std::exit(exitCode);
}

void DualEntryRules::exitIfMisusedFromIdentity(const LocalizationKit::Bundle& bundle,
                                               const std::vector<std::string>& commandLine,
                                               std::int32_t exitCode)
{
    // Comes first because both a missing profile and a misuse would leave this function before the
    // banner was written.
    InstallHealthKit::StaleInstallIndex::warnIfStale(std::nullopt, commandLine, PlatformKit::currentEnvironment(),
                                                     InstallHealthKit::StaleInstallIndex::indexURL(), true,
                                                     InstallHealthKit::StaleInstallIndex::writeToStandardError);
    const auto profile = DualEntryProfile::loadFromPackageIdentity(bundle);
    if (!profile) {
        return;
    }
    exitIfMisusedAsCLI(*profile, commandLine, PlatformKit::currentEnvironment(), exitCode);
}
