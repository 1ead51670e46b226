/*
 * Decides whether a program has to run without a taskbar entry, from a JSON policy file in one of
 * the user's home folders. homeCandidates() gets the folders from the system or a replacement
 * provider, orderedCandidates() ranks them, and shouldForceAccessory() reads down that ranking
 * until a file holds an object, which decides() then judges. The provider pointer is the only
 * shared state and is atomic.
 */
#include "FleetDeskHookC/HomeCandidates.h"

#include "FleetDeskHookC/FleetIdentity.h"

#include "LocalizationKit/Bundle.h"

#include "PlatformKit/Environment.h"
#include "PlatformKit/FileSystem.h"
#include "PlatformKit/Json.h"

#include <atomic>

using namespace FleetDeskHookC;

namespace {

// Constant-initialized, so the provider is in place before any constructor runs.
constinit std::atomic<HomeCandidatesProvider> replacedProvider{nullptr};

// Numbers are on unless zero, so 1 and -0.5 both count as on. Strings, even "true", and null are
// off.
bool isOn(const nlohmann::json& value)
{
    if (value.is_boolean()) {
        return value.get<bool>();
    }
    if (value.is_number()) {
        return value.get<double>() != 0;
    }
    return false;
}

bool decides(const nlohmann::json& policy, std::string_view bundleIdentifier)
{
    const auto hide = policy.find("hideFleetDockIcons");
    if (hide == policy.end() || !isOn(*hide)) {
        return false;
    }
    const std::string identifier = FleetIdentity::lowercased(bundleIdentifier);
    // The hub test is needed beside the fleet test: "net.kelvane.quorvelbar" has a fleet prefix
    // and would otherwise be forced.
    if (identifier.empty() || FleetIdentity::isHub(identifier) || !FleetIdentity::isFleet(identifier)) {
        return false;
    }
    std::vector<std::string> allowed;
    // An array replaces the default list even when it is empty, so [] exempts no fleet program but
    // the hub. A missing key or another type brings the default list back.
    if (const auto list = policy.find("dockBundleIds"); list != policy.end() && list->is_array()) {
        for (const nlohmann::json& entry : *list) {
            if (entry.is_string()) {
                allowed.push_back(entry.get<std::string>());
            }
        }
    } else {
        allowed = FleetIdentity::defaultDockList();
    }
    for (const std::string& entry : allowed) {
        if (FleetIdentity::lowercased(entry) == identifier) {
            return false;
        }
    }
    return true;
}

}  // namespace

HomeCandidates FleetDeskHookC::systemHomeCandidates()
{
    HomeCandidates candidates;
    candidates.passwordDatabase = PlatformKit::homeDirectoryOfCurrentUser();
    candidates.process = PlatformKit::homeDirectory();
    candidates.environment = PlatformKit::environmentValue("HOME");
    return candidates;
}

HomeCandidates FleetDeskHookC::homeCandidates()
{
    // Loaded once, so the null test and the call see the same pointer even if another thread
    // replaces the provider in between.
    const HomeCandidatesProvider provider = replacedProvider.load();
    return provider != nullptr ? provider() : systemHomeCandidates();
}

void FleetDeskHookC::setHomeCandidatesProvider(HomeCandidatesProvider provider)
{
    replacedProvider.store(provider);
}

std::vector<std::string> FleetDeskHookC::orderedCandidates(const HomeCandidates& candidates)
{
    std::vector<std::string> folders;
    if (candidates.passwordDatabase) {
        folders.push_back(*candidates.passwordDatabase);
    }
    for (const auto& folder : {candidates.process, candidates.environment}) {
        if (folder && !folder->empty()) {
            folders.push_back(*folder);
        }
    }
    return folders;
}

bool FleetDeskHookC::shouldForceAccessory(const HomeCandidates& candidates, std::string_view bundleIdentifier)
{
    try {
        for (const std::string& home : orderedCandidates(candidates)) {
            const auto text = PlatformKit::readFile(FleetIdentity::policyFile(home));
            if (!text) {
                continue;
            }
            const auto policy = PlatformKit::parseJsonIfValid(*text);
            if (policy && policy->is_object()) {
                // The first object ends the search whatever it says: {} in the first folder gives
                // false even if a later folder's file has the switch on. Missing files and text
                // that is not an object pass the turn to the next folder.
                return decides(*policy, bundleIdentifier);
            }
        }
    } catch (...) {
        // The reader runs inside the setter and before main: it answers, it never throws.
    }
    return false;
}

std::string FleetDeskHookC::mainBundleIdentifier()
{
    // An empty result makes decides() answer false, so a program without an identifier is not
    // forced.
    return LocalizationKit::Bundle::main().bundleIdentifier().value_or(std::string());
}
