/*
 * Answers dock questions for an identifier from the stored record, which is read again at each
 * call that needs it.
 */
#include "FleetDeskKit/FleetDeskMode.h"

#include "PlatformKit/Unicode.h"

using namespace FleetDeskKit;

bool FleetDeskMode::shouldHideDockIcon(std::string_view bundleId, const std::optional<std::string>& at)
{
    const Flag current = FleetDeskStore::flag(at);
    return FleetDeskPolicy::shouldHideDockIcon(bundleId, current.hideFleetDockIcons, current.resolvedDockBundleIds());
}

// Also true for identifiers outside the fleet, and for everyone while hiding is off.
bool FleetDeskMode::allowsDock(std::string_view bundleId, const std::optional<std::string>& at)
{
    return !shouldHideDockIcon(bundleId, at);
}

// Ignores the switch: with hiding off, an unlisted application gets false here but true from
// allowsDock. The hub counts as listed without a file read.
bool FleetDeskMode::isOnDockAllowlist(std::string_view bundleId, const std::optional<std::string>& at)
{
    if (FleetDeskIdentity::isHub(bundleId)) {
        return true;
    }
    const std::string lower = PlatformKit::lowercased(bundleId);
    for (const std::string& entry : FleetDeskStore::flag(at).resolvedDockBundleIds()) {
        if (PlatformKit::lowercased(entry) == lower) {
            return true;
        }
    }
    return false;
}
