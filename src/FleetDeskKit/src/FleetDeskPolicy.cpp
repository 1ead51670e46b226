/*
 * Makes the dock decisions from plain arguments, with no state kept between calls. A caller first
 * works out whether an identifier is to be hidden, then passes that answer and the LSUIElement
 * reading to processDockAction.
 */
#include "FleetDeskKit/FleetDeskPolicy.h"

#include "FleetDeskKit/FleetDeskIdentity.h"

#include "FleetDeskHookC/FleetIdentity.h"

#include "PlatformKit/Text.h"
#include "PlatformKit/Unicode.h"

#include <set>

using namespace FleetDeskKit;

std::vector<std::string> FleetDeskPolicy::defaultDockBundleIds()
{
    return FleetDeskHookC::FleetIdentity::defaultDockList();
}

bool FleetDeskPolicy::shouldHideDockIcon(std::string_view bundleId, bool hideEnabled,
                                         const std::vector<std::string>& dockBundleIds)
{
    // The hub is ruled out before the list is looked at, so even an empty list cannot hide it.
    if (!hideEnabled || !FleetDeskIdentity::isFleet(bundleId) || FleetDeskIdentity::isHub(bundleId)) {
        return false;
    }
    std::set<std::string> allowed;
    for (const std::string& entry : dockBundleIds) {
        // Entries are lower-cased but not trimmed: "Net.Kelvane.Murlo" matches
        // "net.kelvane.murlo", while an entry with a leading space does not.
        allowed.insert(PlatformKit::lowercased(entry));
    }
    return !allowed.contains(PlatformKit::lowercased(bundleId));
}

bool FleetDeskPolicy::forcesAccessory(std::string_view bundleId, bool hideEnabled,
                                      const std::vector<std::string>& dockBundleIds, bool preferredRegular)
{
    return preferredRegular && shouldHideDockIcon(bundleId, hideEnabled, dockBundleIds);
}

FleetDeskPolicy::ProcessDockAction FleetDeskPolicy::processDockAction(bool shouldHide, bool infoPlistUIElement)
{
    if (shouldHide) {
        return ProcessDockAction::forceAccessory;
    }
    return infoPlistUIElement ? ProcessDockAction::leave : ProcessDockAction::forceRegular;
}

bool FleetDeskPolicy::isTruthyLSUIElement(const std::optional<nlohmann::json>& value)
{
    if (!value) {
        return false;
    }
    if (value->is_boolean()) {
        return value->get<bool>();
    }
    if (value->is_number()) {
        // Numbers and texts differ here: the number 2 is true, the text "2" is false.
        return value->get<double>() != 0;
    }
    if (value->is_string()) {
        const std::string text = PlatformKit::lowercased(PlatformKit::trimWhitespaceAndNewlines(value->get<std::string>()));
        return text == "1" || text == "true" || text == "yes";
    }
    return false;
}
