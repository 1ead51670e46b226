#include "FleetDeskHookC/FleetDeskHook.h"

#include "FleetDeskHookC/HomeCandidates.h"

#include "PlatformKit/Environment.h"

#include <string>

// Absent (null) in a program without FleetDeskKit.
#pragma weak FleetDeskApplicationLookup
#pragma weak FleetDeskInstallActivationHook

extern "C" {
bool FleetDeskSwizzledSetActivationPolicy(int policy) __attribute__((visibility("hidden")));
void fleet_desk_ctor(void) __attribute__((constructor, visibility("hidden")));
}

namespace {

// The setter's implementation before the constructor replaced it; written once, before main.
constinit FleetDeskSetActivationPolicyFunction previousSetter = nullptr;

// Our test programs are named <Module>Tests (GoogleTest has no path marker of its own,
// unlike the macOS test runner's bundle), and must never be hooked.
constexpr std::string_view testRunnerSuffix = "Tests";

bool isExcluded(const std::string& executable)
{
    return executable.find("xctest") != std::string::npos || executable.ends_with(testRunnerSuffix) ||
           executable.find("/Contents/Helpers/") != std::string::npos;
}

void fleetDeskWillFinishLaunching()
{
    if (FleetDeskShouldForceAccessory() && FleetDeskApplicationLookup != nullptr) {
        if (FleetDeskApplicationSlots* slots = FleetDeskApplicationLookup();
            slots != nullptr && slots->setActivationPolicy != nullptr) {
            slots->setActivationPolicy(FleetDeskPolicyAccessory);
        }
    }
    if (FleetDeskInstallActivationHook != nullptr) {
        FleetDeskInstallActivationHook();
    }
}

}  // namespace

extern "C" bool FleetDeskShouldForceAccessory(void)
{
    try {
        return FleetDeskHookC::shouldForceAccessory(FleetDeskHookC::homeCandidates(),
                                                    FleetDeskHookC::mainBundleIdentifier());
    } catch (...) {
        return false;
    }
}

extern "C" void FleetDeskActivationHookForceLink(void) {}

extern "C" bool FleetDeskSwizzledSetActivationPolicy(int policy)
{
    if (previousSetter == nullptr) {
        return false;
    }
    if (policy == FleetDeskPolicyRegular && FleetDeskShouldForceAccessory()) {
        policy = FleetDeskPolicyAccessory;
    }
    return previousSetter(policy);
}

extern "C" void fleet_desk_ctor(void)
{
    try {
        const std::string executable = PlatformKit::processFirstArgument();
        if (isExcluded(executable) || executable.find("/Contents/MacOS/") == std::string::npos) {
            return;
        }
        if (FleetDeskApplicationLookup == nullptr) {
            return;
        }
        FleetDeskApplicationSlots* slots = FleetDeskApplicationLookup();
        if (slots == nullptr || slots->setActivationPolicy == nullptr) {
            return;
        }
        previousSetter = slots->setActivationPolicy;
        slots->setActivationPolicy = &FleetDeskSwizzledSetActivationPolicy;
        slots->willFinishLaunching = &fleetDeskWillFinishLaunching;
    } catch (...) {
        // Nothing may unwind out of a load-time constructor.
    }
}
