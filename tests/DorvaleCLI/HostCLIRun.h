#pragma once

#include "DorvaleCLI/CLIServices.h"
#include "DorvaleCLI/FennexHostCLI.h"

#include <cstdint>
#include <string>
#include <vector>

namespace DorvaleCLITest {

/// What one in-process run of the host-application subcommands did.
struct HostOutcome {
    bool handled = false;
    std::int32_t status = 0;
    std::string out{};
    std::string err{};
};

/// Runs `software <rest>` through `host` in process: its standard output and error are
/// captured, a CommandExit gives the status.
[[nodiscard]] HostOutcome runHost(const DorvaleCLI::FennexHostCLI& host, const std::vector<std::string>& rest,
                                  DorvaleCLI::CLIServices& services);

}  // namespace DorvaleCLITest
