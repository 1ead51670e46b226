#pragma once

#include <string>
#include <string_view>
#include <vector>

/// Hands updating every stale fleet application over to the build tool, which owns the
/// fleet rollout; the hub only names the command and points the user to it.
namespace DorvaleCore::FleetFreshnessDelegate {

inline constexpr std::string_view ownerCLI = "ordwin";

/// "rollout", then "--stale-only", "--dry-run", "--json" as asked, always in that order.
[[nodiscard]] std::vector<std::string> rolloutArguments(bool staleOnly, bool json, bool dryRun);

/// The key of that text; its one slot takes `ownerCLI`. The windowed application looks
/// it up in its own language.
inline constexpr std::string_view staleOnlyHandoffKey = "FleetFreshnessDelegate.string";
/// The text that sends stale-only updates to the build tool.
[[nodiscard]] std::string staleOnlyHandoffMessage();
/// The refusal of updating the whole fleet from the hub.
[[nodiscard]] std::string allRefusedMessage();

}  // namespace DorvaleCore::FleetFreshnessDelegate
