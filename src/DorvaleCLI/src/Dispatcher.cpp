#include "DorvaleCLI/Dispatcher.h"

#include "DorvaleCLI/Commands.h"
#include "DorvaleCLI/CommandExit.h"
#include "DorvaleCLI/Front.h"
#include "DorvaleCLI/Output.h"
#include "DorvaleCLI/Usage.h"

#include "DorvaleCore/DorvaleDeveloperGate.h"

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

const std::map<std::string, Handler>& handlers()
{
    static const std::map<std::string, Handler> table = {
        {"account", Commands::runAccount},
        {"software", Commands::runSoftware},
        {"open", Commands::runOpen},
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
    const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
    try {
        if (command == "fleet" || command == "apps") {
            requireDeveloperTools("fleet");
        } else if (command == "validate") {
            requireDeveloperTools("validate");
        }
        const auto handler = handlers().find(command);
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
