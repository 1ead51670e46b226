#include "DorvaleCore/DorvaleDeveloperGate.h"

#include "PlatformKit/Unicode.h"

using namespace DorvaleCore;

bool DorvaleDeveloperGate::isEnabled(const PlatformKit::EnvironmentMap& env)
{
    const auto found = env.find("VARN_DEV");
    const std::string value = PlatformKit::lowercased(found == env.end() ? std::string() : found->second);
    return value == "1" || value == "true" || value == "yes" || value == "on";
}
