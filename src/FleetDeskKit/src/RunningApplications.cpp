/*
 * Reports the activation policy of this process alone: the current policy when the asked bundle id
 * equals its own apart from letter case, and nothing for other ids or while its own id is empty.
 */
#include "FleetDeskKit/RunningApplications.h"

#include "FleetDeskKit/FleetDeskApply.h"

#include "PlatformKit/Unicode.h"

using namespace FleetDeskKit;

ThisProcessApplications::ThisProcessApplications(std::string ownBundleId) : m_ownBundleId(std::move(ownBundleId)) {}

std::optional<ActivationPolicy> ThisProcessApplications::activationPolicy(const std::string& bundleId)
{
    if (m_ownBundleId.empty() || PlatformKit::lowercased(bundleId) != PlatformKit::lowercased(m_ownBundleId)) {
        return std::nullopt;
    }
    return FleetDeskApply::currentPolicy();
}
