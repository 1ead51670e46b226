#include "VarnCoreKit/HealthPulse.h"

#include "StateRootKit/HealthPulse.h"

using namespace VarnCoreKit;

void HealthPulse::publish(std::string_view app, std::string_view status, const std::optional<std::string>& detail,
                          const PlatformKit::EnvironmentMap& environment, std::string_view homeDirectory)
{
    // One writer for the pulse file: the platform's is atomic, so readers never see a torn pulse.
    StateRootKit::HealthPulse::publish(app, status, detail, environment, homeDirectory);
}
