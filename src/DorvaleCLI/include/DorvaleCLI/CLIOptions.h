#pragma once

#include <optional>
#include <string>
#include <vector>

namespace DorvaleCLI {

/// The options of one command as the common parser recorded them. Other allowed flags
/// ("--dev", "--dry-run", "--stale-only") are accepted but not kept: the commands that
/// use them look at their own arguments.
struct CLIOptions {
    bool json = false;                  ///< "--json"
    std::string config = "release";     ///< "--config <value>"
    bool all = false;                   ///< "--all"
    std::optional<std::string> key{};   ///< "--card <value>": the vault credential card id
    std::vector<std::string> positionals{};  ///< every argument not beginning with "-", in order

    bool operator==(const CLIOptions&) const = default;
};

}  // namespace DorvaleCLI
