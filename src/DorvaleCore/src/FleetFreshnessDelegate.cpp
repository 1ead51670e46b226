/*
 * Prepares what is needed to hand a fleet update over to another command-line tool: the arguments
 * for a rollout, and the messages that name the tool in ownerCLI.
 */
#include "DorvaleCore/FleetFreshnessDelegate.h"

#include "LocalizationKit/CLILocalization.h"

using namespace DorvaleCore;

// Flags are added in one fixed order whatever their combination; with all three set the result is
// rollout --stale-only --dry-run --json.
std::vector<std::string> FleetFreshnessDelegate::rolloutArguments(bool staleOnly, bool json, bool dryRun)
{
    std::vector<std::string> arguments{"rollout"};
    if (staleOnly) {
        arguments.emplace_back("--stale-only");
    }
    if (dryRun) {
        arguments.emplace_back("--dry-run");
    }
    if (json) {
        arguments.emplace_back("--json");
    }
    return arguments;
}

std::string FleetFreshnessDelegate::staleOnlyHandoffMessage()
{
    return LocalizationKit::CLILocalization::format(std::string(staleOnlyHandoffKey), {std::string(ownerCLI)});
}

std::string FleetFreshnessDelegate::allRefusedMessage()
{
    const std::string owner(ownerCLI);
    return "fleet update --all 은 Dorvale 가 373 install 을 fork 하지 않는다. "
           + LocalizationKit::CLILocalization::format("FleetFreshnessDelegate.string-2", {owner, owner});
}
