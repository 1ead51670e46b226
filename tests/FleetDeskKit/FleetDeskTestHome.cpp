/*
 * Backs the temporary home with a provider and a path shared by the whole process, so two
 * instances alive at once would overwrite each other's setting.
 */
#include "FleetDeskTestHome.h"

#include "FleetDeskHookC/FleetIdentity.h"

namespace {

std::string currentHome;

FleetDeskHookC::HomeCandidates testCandidates()
{
    return {currentHome, currentHome, currentHome};
}

}  // namespace

FleetDeskTestHome::FleetDeskTestHome()
{
    currentHome = m_home.path();
    FleetDeskHookC::setHomeCandidatesProvider(&testCandidates);
}

FleetDeskTestHome::~FleetDeskTestHome()
{
    // Removed first, so the provider is not asked for a cleared path.
    FleetDeskHookC::setHomeCandidatesProvider(nullptr);
    currentHome.clear();
}

std::string FleetDeskTestHome::policyFile() const
{
    return FleetDeskHookC::FleetIdentity::policyFile(m_home.path());
}
