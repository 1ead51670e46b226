#pragma once

#include "DorvaleCLI/CommandExit.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

/// The part of the tool's dispatch that needs no service: the first-word check, help
/// anywhere, `help`, `version` and unknown words. Both the small entry program and the
/// commands program run it first, so they answer these alike.
namespace DorvaleCLI::Front {

/// The 20 words that may stand first (aliases included).
[[nodiscard]] const std::set<std::string>& knownCommands();

/// The command word: the first argument, "help" when there is none.
[[nodiscard]] std::string commandWord(const std::vector<std::string>& arguments);

/// The exit status when the front has answered the command line, absent when a command
/// handler must run. Prints what it answers; reports usage errors itself.
[[nodiscard]] std::optional<std::int32_t> answer(const std::vector<std::string>& arguments);

/// Says on standard error why the preferences (the language among them) are not read,
/// when their folder is there but refused: once for each command that reads them.
void warnOfRefusedPreferences();

/// Prints what the exit means (error line, usage text) and gives its status.
std::int32_t report(const CommandExit& exit);

}  // namespace DorvaleCLI::Front
