#pragma once

#include "DorvaleCLI/CLIServices.h"

#include <cstdint>
#include <string>
#include <vector>

namespace DorvaleCLI::Dispatcher {

/// Runs one command line (the arguments without the program path) to its exit status:
/// the front's checks, then the command's handler. Every failure is reported here.
[[nodiscard]] std::int32_t run(const std::vector<std::string>& arguments, CLIServices& services);

}  // namespace DorvaleCLI::Dispatcher
