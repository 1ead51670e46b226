/*
 * Gathers the identity tests, the hide rules, the stored flag and the activation-policy calls
 * under one namespace, so callers need not know which part of the kit answers. Several names come
 * in two overloads: one works on a switch and list the caller already holds, the other finds the
 * policy itself. The optional path names the policy file to use, and leaving it out means the
 * default one.
 */
#pragma once

#include "FleetDeskKit/ActivationPolicy.h"
#include "FleetDeskKit/FleetDeskApply.h"
#include "FleetDeskKit/FleetDeskIdentity.h"
#include "FleetDeskKit/FleetDeskPolicy.h"
#include "FleetDeskKit/FleetDeskStore.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The kit's facade: each member does what the member it forwards to does.
namespace FleetDeskKit::FleetDeskMode {

using Flag = FleetDeskStore::Flag;

[[nodiscard]] inline std::vector<std::string> defaultDockBundleIds() { return FleetDeskPolicy::defaultDockBundleIds(); }
[[nodiscard]] inline std::string flagURL(std::string_view home) { return FleetDeskStore::flagURL(home); }
// Independent of isFleet(): "net.kelvane.quorvelbar" satisfies both, so code that treats the hub
// differently must ask both.
[[nodiscard]] inline bool isHub(std::string_view id) { return FleetDeskIdentity::isHub(id); }
[[nodiscard]] inline bool isFleet(std::string_view id) { return FleetDeskIdentity::isFleet(id); }
// Uses the switch and list exactly as given; the overload further down takes them from flag(at)
// instead.
[[nodiscard]] inline bool shouldHideDockIcon(std::string_view id, bool hideEnabled, const std::vector<std::string>& dock)
{
    return FleetDeskPolicy::shouldHideDockIcon(id, hideEnabled, dock);
}
// Here the preference is a plain Boolean and the policy comes from the arguments. The overload
// that starts with an ActivationPolicy looks the policy up itself.
[[nodiscard]] inline bool forcesAccessory(std::string_view id, bool hideEnabled, const std::vector<std::string>& dock,
                                          bool preferredRegular)
{
    return FleetDeskPolicy::forcesAccessory(id, hideEnabled, dock, preferredRegular);
}
[[nodiscard]] inline Flag flag(const std::optional<std::string>& at = std::nullopt) { return FleetDeskStore::flag(at); }
[[nodiscard]] inline bool isEnabled(const std::optional<std::string>& at = std::nullopt) { return FleetDeskStore::isEnabled(at); }
// Takes a whole Flag, so to change one part, read it with flag(), alter it and save it with the
// same path; a different path would leave the file that was read unchanged.
inline void save(const Flag& value, const std::optional<std::string>& at = std::nullopt) { FleetDeskStore::save(value, at); }
inline void setEnabled(bool enabled, const std::optional<std::string>& at = std::nullopt) { FleetDeskStore::setEnabled(enabled, at); }
inline void hideAllFleet(const std::optional<std::string>& at = std::nullopt) { FleetDeskStore::hideAllFleet(at); }
inline void setDockAllowed(std::string_view id, bool allowed, const std::optional<std::string>& at = std::nullopt)
{
    FleetDeskStore::setDockAllowed(id, allowed, at);
}

/// The hide decision with the switch and resolved list of `flag(at)`.
[[nodiscard]] bool shouldHideDockIcon(std::string_view bundleId, const std::optional<std::string>& at = std::nullopt);
/// Not shouldHideDockIcon.
[[nodiscard]] bool allowsDock(std::string_view bundleId, const std::optional<std::string>& at = std::nullopt);
/// True for the hub; else whether the identifier is on the resolved list (any letter case);
/// the switch and the fleet prefixes play no part.
[[nodiscard]] bool isOnDockAllowlist(std::string_view bundleId, const std::optional<std::string>& at = std::nullopt);

// Needed only by code that wants the observer without requesting a policy, since
// applyActivationPolicy() installs it too. Repeated calls do nothing.
inline void installDockHook() { FleetDeskApply::installHook(); }
// Without a path, this process's own identifier is answered by the hook's reader, which searches
// the home folders. Any other call uses the named or default file, so the two can differ for the
// same identifier.
[[nodiscard]] inline bool forcesAccessory(ActivationPolicy preferred, const std::string& bundleId,
                                          const std::optional<std::string>& at = std::nullopt)
{
    return FleetDeskApply::forcesAccessory(preferred, bundleId, at);
}
// The argument is a preference, not a guarantee: regular becomes a request for accessory when the
// policy forces it.
inline bool applyActivationPolicy(ActivationPolicy preferred) { return FleetDeskApply::applyPreferred(preferred); }

}  // namespace FleetDeskKit::FleetDeskMode
