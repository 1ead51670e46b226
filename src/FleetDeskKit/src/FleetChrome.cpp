/*
 * Maps each chrome value to its text and back; the reverse lookup compares through rawValue, so it
 * is case-sensitive and unknown text gives no value.
 */
#include "FleetDeskKit/FleetChrome.h"

using namespace FleetDeskKit;

std::string_view FleetDeskKit::rawValue(FleetChrome chrome)
{
    switch (chrome) {
    case FleetChrome::dock:
        return "dock";
    case FleetChrome::menubar:
        return "menubar";
    }
    return "dock";
}

std::optional<FleetChrome> FleetDeskKit::fleetChromeFromRaw(std::string_view raw)
{
    for (const FleetChrome chrome : allFleetChromes) {
        if (rawValue(chrome) == raw) {
            return chrome;
        }
    }
    return std::nullopt;
}
