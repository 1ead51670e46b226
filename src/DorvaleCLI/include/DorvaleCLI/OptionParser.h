#pragma once

#include "DorvaleCLI/CLIOptions.h"

#include <set>
#include <string>
#include <vector>

namespace DorvaleCLI {

/// Reads a command's arguments. An argument not beginning with "-" is a positional; an
/// allowed value option takes the next argument whatever it looks like; every other
/// argument beginning with "-" (a lone "-" and "--" included) is refused. A value option
/// without a value throws CommandExit::usage("<option> requires a value") at once;
/// refused options throw CommandExit::usage("unknown option(s): a, b") after the walk,
/// in the order met. `valueOptions` must be a subset of `allowed`.
[[nodiscard]] CLIOptions takeOptions(const std::vector<std::string>& arguments,
                                     const std::set<std::string>& allowed = {},
                                     const std::set<std::string>& valueOptions = {});

/// True when one argument is exactly the word.
[[nodiscard]] bool containsArgument(const std::vector<std::string>& arguments, const std::string& word);

/// The first argument that does not begin with "-" and the arguments after it; with
/// none, `fallback` and every argument.
struct Subcommand {
    std::string word;
    std::vector<std::string> arguments;
};
[[nodiscard]] Subcommand splitSubcommand(const std::vector<std::string>& arguments, const std::string& fallback);

}  // namespace DorvaleCLI
