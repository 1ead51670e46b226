#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The pure dock-presence decisions; no file is read here.
namespace FleetDeskKit::FleetDeskPolicy {

/// What to do with this process's activation policy.
enum class ProcessDockAction {
    forceAccessory,  ///< run without a taskbar entry
    forceRegular,    ///< run with a taskbar entry
    leave,           ///< do not touch the policy
};

/// "net.kelvane.corvane", "net.kelvane.murlo".
[[nodiscard]] std::vector<std::string> defaultDockBundleIds();

/// False when hiding is off, for an identifier outside the fleet, for the hub, and for
/// an identifier on the allow list (compared lower-cased); true otherwise.
[[nodiscard]] bool shouldHideDockIcon(std::string_view bundleId, bool hideEnabled,
                                      const std::vector<std::string>& dockBundleIds);
/// `preferredRegular` and the hide decision.
[[nodiscard]] bool forcesAccessory(std::string_view bundleId, bool hideEnabled,
                                   const std::vector<std::string>& dockBundleIds, bool preferredRegular);
/// forceAccessory when hiding; else leave for a UI element; else forceRegular.
[[nodiscard]] ProcessDockAction processDockAction(bool shouldHide, bool infoPlistUIElement);
/// A Boolean as it is; a number when not zero; a text that trims and lower-cases to
/// "1", "true" or "yes"; anything else, and no value, is false.
[[nodiscard]] bool isTruthyLSUIElement(const std::optional<nlohmann::json>& value);

}  // namespace FleetDeskKit::FleetDeskPolicy
