// The `dorvale` program: answers help, version and misuse itself and hands every other
// command to `dorvale-commands` beside its real path, so the quick answers load none of
// the store, network or text libraries.

#include "DorvaleCLI/CommandExit.h"
#include "DorvaleCLI/Front.h"
#include "DorvaleCLI/Output.h"

#include "PlatformKit/Environment.h"
#include "PlatformKit/SystemError.h"

#include <cerrno>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (const auto status = DorvaleCLI::Front::answer(arguments)) {
        DorvaleCLI::Output::flush();
        return *status;
    }
    const std::string self = PlatformKit::currentExecutablePath();
    const std::string commands = (std::filesystem::path(self).parent_path() / "dorvale-commands").string();
    // argv[0] stays as the user typed it: the commands read it as the tool's own path.
    ::execv(commands.c_str(), argv);
    const int error = errno;
    DorvaleCLI::Output::printError("cannot start " + commands + ": " + PlatformKit::errnoText(error));
    return DorvaleCLI::exitFailure;
}
