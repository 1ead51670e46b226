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

/// `status [--json]`: the hub's one-screen summary; exits 0 whatever it says.
void runStatus(const std::vector<std::string>& rest, CLIServices& services);
/// `doctor` / `diagnose [--json]`: the facade's findings; exits 0 even when not ok.
void runDoctor(const std::vector<std::string>& rest, CLIServices& services);

/// `guide` / `onboarding`: the buyer's onboarding steps.
void runGuide(const std::vector<std::string>& rest, CLIServices& services);
/// `support submit|ask …`: files a support inquiry in the shared feedback folder.
void runSupport(const std::vector<std::string>& rest, CLIServices& services);
/// `capabilities`: the tool's capability manifest as one compact JSON line.
void runCapabilities(const std::vector<std::string>& rest, CLIServices& services);

/// `fleet …` (developer only): list the fleet, act on one app, or hand the stale-only
/// update to the build tool (the process then ends with the build tool's status).
void runFleet(const std::vector<std::string>& rest, CLIServices& services);
/// `validate [--json]`, `validate install-deps` (developer only).
void runValidate(const std::vector<std::string>& rest, CLIServices& services);

/// `open` (the hub application) and `open sign-in` (the store's sign-in page).
void runOpen(const std::vector<std::string>& rest, CLIServices& services);

}  // namespace DorvaleCLI::Commands
