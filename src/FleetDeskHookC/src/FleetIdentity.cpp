/*
 * Matches bundle identifiers against the fleet prefixes and hub words after lower-casing them, and
 * builds the policy file's path under a root folder. The prefixes and words must themselves be in
 * lower case, or they would never match.
 */
#include "FleetDeskHookC/FleetIdentity.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/Unicode.h"

using namespace FleetDeskHookC;

std::string FleetIdentity::lowercased(std::string_view identifier)
{
    return PlatformKit::lowercased(identifier);
}

bool FleetIdentity::isFleet(std::string_view identifier)
{
    const std::string lower = lowercased(identifier);
    for (const std::string_view prefix : fleetPrefixes) {
        // The prefix ends in a dot, so "NET.Kelvane.Murlo" matches while "net.kelvanex.murlo" does
        // not.
        if (lower.starts_with(prefix)) {
            return true;
        }
    }
    return false;
}

bool FleetIdentity::isHub(std::string_view identifier)
{
    const std::string lower = lowercased(identifier);
    for (const std::string_view word : hubWords) {
        if (lower.find(word) != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::vector<std::string> FleetIdentity::defaultDockList()
{
    return {defaultDockBundleIds.begin(), defaultDockBundleIds.end()};
}

std::string FleetIdentity::policyFile(std::string_view root)
{
    return PlatformKit::appendingPathComponent(PlatformKit::appendingPathComponent(root, stateFolder), fileName);
}
