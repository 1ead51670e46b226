// A stand-in GUI program for the hook tests: the test copies it into an application
// bundle (or elsewhere) and runs it with commands, one per argument:
//   state              print "wrapped=<0|1>" (whether the hook wrapped the setter)
//   request-<policy>   ask the setter for regular/accessory/prohibited, print "policy=<n>"
//   launch             post will-finish-launching, print "policy=<n> observer=<0|1>"
//   apply-<policy>     FleetDeskMode::applyActivationPolicy, print "policy=<n>"
//   sync               FleetDeskApply::syncThisProcess, print "policy=<n>"
//   kit-enabled        print "kit-enabled=<0|1>" (the kit's own reader of the policy)
//   wait-notice        create $FLEET_FIXTURE_READY, wait up to 60 s for a change notice,
//                      settle briefly, print "policy=<n> notices=<count>"
// Home candidates come from FLEET_FIXTURE_HOMES ("first:second:third"), so the program
// never looks at the real home folder.
#include "FleetDeskKit/FleetDeskApply.h"
#include "FleetDeskKit/FleetDeskMode.h"

#include "FleetDeskHookC/HomeCandidates.h"

#include "FixtureHomes.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

using namespace FleetDeskKit;

namespace {

int policy()
{
    return static_cast<int>(FleetDeskApply::currentPolicy());
}

ActivationPolicy parsePolicy(const std::string& word)
{
    if (word == "accessory") return ActivationPolicy::accessory;
    if (word == "prohibited") return ActivationPolicy::prohibited;
    return ActivationPolicy::regular;
}

}  // namespace

int main(int argc, char** argv)
{
    FleetDeskHookC::setHomeCandidatesProvider(&TestSupport::fixtureHomes);
    for (int index = 1; index < argc; ++index) {
        const std::string command = argv[index];
        if (command == "state") {
            std::printf("wrapped=%d\n", FleetDeskApply::isSetterWrapped() ? 1 : 0);
        } else if (command.starts_with("request-")) {
            FleetDeskApply::requestPolicy(parsePolicy(command.substr(8)));
            std::printf("policy=%d\n", policy());
        } else if (command == "launch") {
            FleetDeskApply::postWillFinishLaunching();
            std::printf("policy=%d observer=%d\n", policy(), FleetDeskApply::isHookInstalled() ? 1 : 0);
        } else if (command.starts_with("apply-")) {
            FleetDeskMode::applyActivationPolicy(parsePolicy(command.substr(6)));
            std::printf("policy=%d\n", policy());
        } else if (command == "sync") {
            FleetDeskApply::syncThisProcess();
            std::printf("policy=%d\n", policy());
        } else if (command == "kit-enabled") {
            std::printf("kit-enabled=%d\n", FleetDeskMode::isEnabled() ? 1 : 0);
        } else if (command == "wait-notice") {
            if (const char* ready = std::getenv("FLEET_FIXTURE_READY")) {
                std::ofstream(ready) << "ready\n";
            }
            for (int step = 0; step < 3000 && FleetDeskApply::handledChangeNotices() == 0; ++step) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            std::printf("policy=%d notices=%d\n", policy(), FleetDeskApply::handledChangeNotices());
        } else {
            std::fprintf(stderr, "unknown command %s\n", command.c_str());
            return 2;
        }
        std::fflush(stdout);
    }
    return 0;
}
