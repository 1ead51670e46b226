#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

/// The dock-presence rules that both the hook's own reader and FleetDeskKit apply: who
/// belongs to the fleet, who is the hub, the default allow list and where the policy
/// file lies under a root folder.
namespace FleetDeskHookC::FleetIdentity {

inline constexpr std::array<std::string_view, 2> fleetPrefixes = {"net.kelvane.", "com.brenmoor."};
inline constexpr std::array<std::string_view, 2> hubWords = {"quorvel-bar", "quorvelbar"};
inline constexpr std::array<std::string_view, 2> defaultDockBundleIds = {"net.kelvane.corvane", "net.kelvane.murlo"};
/// The policy file is <root>/<stateFolder>/<fileName>.
inline constexpr std::string_view stateFolder = ".tarko-app-state";
inline constexpr std::string_view fileName = "fleet-desk.json";

/// Full Unicode lower-casing, as every identifier comparison here uses.
[[nodiscard]] std::string lowercased(std::string_view identifier);
/// The lower-cased identifier begins with a fleet prefix.
[[nodiscard]] bool isFleet(std::string_view identifier);
/// The lower-cased identifier contains a hub word.
[[nodiscard]] bool isHub(std::string_view identifier);
/// defaultDockBundleIds as texts.
[[nodiscard]] std::vector<std::string> defaultDockList();
/// <root>/.tarko-app-state/fleet-desk.json
[[nodiscard]] std::string policyFile(std::string_view root);

}  // namespace FleetDeskHookC::FleetIdentity
