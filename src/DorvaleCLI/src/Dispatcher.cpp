/*
 * Takes a command line to its exit status. The front answers what needs no service; otherwise the
 * developer gate is checked, the handler is found in a table and run with the arguments after the
 * command word. Handlers report failure by throwing, and the catch clauses here turn that into a
 * message and a status.
 */
#include "DorvaleCLI/Dispatcher.h"

#include "DorvaleCLI/Commands.h"
#include "DorvaleCLI/CommandExit.h"
#include "DorvaleCLI/FennexHostCLI.h"
#include "DorvaleCLI/Front.h"
#include "DorvaleCLI/Output.h"
#include "DorvaleCLI/Usage.h"

#include "DorvaleCore/DorvaleDeveloperGate.h"
#include "DorvaleCore/DorvalePaths.h"
#include "DorvaleCore/FennexHostInstall.h"
#include "DorvaleCore/URLSessionFetcher.h"
#include "DorvaleCore/URLSessionZipDownloader.h"

#include "LocalizationKit/CLILocalization.h"

#include "VarnCoreKit/DownloadEngine.h"

#include <functional>
#include <map>

using namespace DorvaleCLI;

namespace {

using Handler = std::function<void(const std::vector<std::string>&, CLIServices&)>;

void requireDeveloperTools(const std::string& command)
{
    if (!Usage::developerToolsEnabled()) {
        throw CommandExit::usage(command + ": " + std::string(DorvaleCore::DorvaleDeveloperGate::deniedHint));
    }
}

// Offers the arguments to the host application commands first and passes them to the general
// handler only when those decline. The host keeps a reference to the fetcher, and its installer
// refers to the local install object, so these are declared before it and outlive it.
void runSoftware(const std::vector<std::string>& rest, CLIServices& services)
{
    const DorvaleCore::NativeFennexReceive::URLSessionFetcher fetcher;
    const DorvaleCore::URLSessionZipDownloader downloader;
    const VarnCoreKit::DownloadEngine engine;
    const DorvaleCore::FennexHostInstall install(engine, downloader);
    const FennexHostCLI host(std::string(DorvaleCore::DorvalePaths::applicationsDirectory), fetcher,
                             [&install](const DorvaleCore::FennexHostOutdated::Finding& finding) { install.apply(finding); });
    if (!host.handle(rest, services)) {
        Commands::runSoftware(rest, services);
    }
}

// Built on the first call and then reused. Aliases share a handler, which receives only the
// arguments after the word and so cannot tell `doctor` from `diagnose`.
const std::map<std::string, Handler>& handlers()
{
    static const std::map<std::string, Handler> table = {
        {"account", Commands::runAccount},
        {"software", runSoftware},
        {"open", Commands::runOpen},
        {"status", Commands::runStatus},
        {"doctor", Commands::runDoctor},
        {"diagnose", Commands::runDoctor},
        {"guide", Commands::runGuide},
        {"onboarding", Commands::runGuide},
        {"support", Commands::runSupport},
        {"inquiry", Commands::runSupport},
        {"capabilities", Commands::runCapabilities},
        {"fleet", Commands::runFleet},
        {"apps", Commands::runFleet},
        {"validate", Commands::runValidate},
    };
    return table;
}

}  // namespace

std::int32_t Dispatcher::run(const std::vector<std::string>& arguments, CLIServices& services)
{
    if (const auto answered = Front::answer(arguments)) {
        return *answered;
    }
    const std::string command = Front::commandWord(arguments);
    // Skipping the first element is valid because an empty command line counts as `help`, which
    // the front has already answered.
    const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
    Front::warnOfRefusedPreferences();
    // The language and its texts are read once for the whole command.
    const LocalizationKit::CLILocalization::CommandReading texts;
    try {
        // The gate comes before the lookup, so no developer handler starts without the switch. The
        // alias `apps` is refused under the name `fleet`.
        if (command == "fleet" || command == "apps") {
            requireDeveloperTools("fleet");
        } else if (command == "validate") {
            requireDeveloperTools("validate");
        }
        const auto handler = handlers().find(command);
        // Reached by a word that the front lets through but the table lacks; it ends as a failure,
        // not as a usage error.
        if (handler == handlers().end()) {
            throw CommandExit::failure(command + ": not available in this build");
        }
        handler->second(rest, services);
        return exitOK;
    } catch (const CommandExit& exit) {
        return Front::report(exit);
    } catch (const std::exception& error) {
        Output::printError(error.what());
        return exitFailure;
    }
}
