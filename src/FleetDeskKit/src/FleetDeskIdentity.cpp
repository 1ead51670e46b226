/*
 * Passes the fleet and hub tests on to FleetDeskHookC, so both modules answer by one rule.
 */
#include "FleetDeskKit/FleetDeskIdentity.h"

#include "FleetDeskHookC/FleetIdentity.h"

using namespace FleetDeskKit;

bool FleetDeskIdentity::isFleet(std::string_view bundleId)
{
    return FleetDeskHookC::FleetIdentity::isFleet(bundleId);
}

bool FleetDeskIdentity::isHub(std::string_view bundleId)
{
    return FleetDeskHookC::FleetIdentity::isHub(bundleId);
}
