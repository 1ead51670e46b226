#pragma once

#include "DorvaleCLI/CLIServices.h"

#include <cstdint>
#include <string>
#include <vector>

/// The command handlers. Each takes the arguments after its command word and either
/// returns (the tool exits 0) or throws CommandExit.
namespace DorvaleCLI::Commands {

/// `account [status] [--json]`, `account sign-in --card <id> [--json]`, `account sign-out`.
void runAccount(const std::vector<std::string>& rest, CLIServices& services);

/// `software …`: list, listable, show/detail and the lifecycle subcommands.
void runSoftware(const std::vector<std::string>& rest, CLIServices& services);
void runSoftwareList(const std::string& subcommand, const std::vector<std::string>& arguments, CLIServices& services);
void runSoftwareShow(const std::vector<std::string>& arguments, CLIServices& services);
void runSoftwareLifecycle(const std::string& subcommand, const std::vector<std::string>& arguments,
                          CLIServices& services);

/// `open` (the hub application) and `open sign-in` (the store's sign-in page).
void runOpen(const std::vector<std::string>& rest, CLIServices& services);

}  // namespace DorvaleCLI::Commands
