#include "DorvaleCore/DorvaleDeveloperGate.h"

#include "PlatformKit/Text.h"

using namespace DorvaleCore;

bool DorvaleDeveloperGate::isEnabled(const PlatformKit::EnvironmentMap& env)
{
    const auto found = env.find("VARN_DEV");
    // ASCII folding gives the same answer as full lower-casing for these four words and
    // keeps the text library out of the command-line tool's fast start.
    const std::string value = PlatformKit::asciiLowercased(found == env.end() ? std::string() : found->second);
    return value == "1" || value == "true" || value == "yes" || value == "on";
}
