// The `dorvale-commands` program: the whole command line of `dorvale`, started by it for
// every command that needs the store side.

#include "DorvaleCLI/CLIServices.h"
#include "DorvaleCLI/Dispatcher.h"
#include "DorvaleCLI/Output.h"

#include "PlatformKit/LocalTimeZone.h"

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    // First, before any thread starts: the unpacking converts every entry's time to
    // local time, which with the zone unnamed looks at /etc/localtime each time.
    PlatformKit::pinLocalTimeZone();
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    DorvaleCLI::CLIServices services;
    const auto status = DorvaleCLI::Dispatcher::run(arguments, services);
    DorvaleCLI::Output::flush();
    return status;
}
