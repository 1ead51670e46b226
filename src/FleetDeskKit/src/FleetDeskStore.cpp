/*
 * Reads and writes the dock record. Reading tries the candidate files in order and takes the first
 * that decodes whole, without merging; the mutators read that record, change it and hand it to
 * save. Since save writes to the primary location by default, a record found only under the home
 * folder is carried over to the primary file by the first change that builds on it.
 */
#include "FleetDeskKit/FleetDeskStore.h"

#include "FleetDeskKit/FleetDeskIdentity.h"
#include "FleetDeskKit/FleetDeskPolicy.h"

#include "FleetDeskHookC/FleetIdentity.h"
#include "FleetDeskHookC/HomeCandidates.h"

#include "StateRootKit/StateRoot.h"

#include "PlatformKit/Environment.h"
#include "PlatformKit/FileSystem.h"
#include "PlatformKit/JsonDecoder.h"
#include "PlatformKit/SessionSignal.h"
#include "PlatformKit/StandardStreams.h"
#include "PlatformKit/Text.h"
#include "PlatformKit/Unicode.h"

#include <algorithm>
#include <set>

using namespace FleetDeskKit;
using FleetDeskHookC::FleetIdentity::fileName;
using FleetDeskHookC::FleetIdentity::stateFolder;

std::vector<std::string> FleetDeskStore::Flag::resolvedDockBundleIds() const
{
    // Absent and empty differ: absent gives the defaults, empty gives no exceptions at all.
    return dockBundleIds ? *dockBundleIds : FleetDeskPolicy::defaultDockBundleIds();
}

PlatformKit::JsonValue FleetDeskStore::Flag::toJson() const
{
    PlatformKit::JsonValue json = PlatformKit::JsonValue::object();
    json["hideFleetDockIcons"] = hideFleetDockIcons;
    if (dockBundleIds) {
        json["dockBundleIds"] = *dockBundleIds;
    }
    return json;
}

FleetDeskStore::Flag FleetDeskStore::Flag::fromJson(const nlohmann::json& json)
{
    const PlatformKit::JsonDecoder decoder(json);
    decoder.requireObject();
    Flag flag;
    flag.hideFleetDockIcons = decoder.requiredBool("hideFleetDockIcons");
    flag.dockBundleIds = decoder.optionalStringArray("dockBundleIds");
    return flag;
}

std::string FleetDeskStore::flagURL(std::string_view home)
{
    return PlatformKit::appendingPathComponent(home, fileName);
}

// Tries the password entry first and the process's home second; PlatformKit's home folder serves
// when neither is known.
std::string FleetDeskStore::posixHome()
{
    const FleetDeskHookC::HomeCandidates candidates = FleetDeskHookC::homeCandidates();
    if (candidates.passwordDatabase) {
        return *candidates.passwordDatabase;
    }
    return candidates.process.value_or(PlatformKit::homeDirectory());
}

std::string FleetDeskStore::primaryLocation()
{
    return flagURL(StateRootKit::path(stateFolder, PlatformKit::currentEnvironment(), posixHome()));
}

std::vector<std::string> FleetDeskStore::candidateFiles()
{
    std::vector<std::string> files = {primaryLocation()};
    const FleetDeskHookC::HomeCandidates candidates = FleetDeskHookC::homeCandidates();
    // Prefers the process's home, while primaryLocation goes by posixHome. If the password entry
    // says /home/a and the process says /tmp/b, the second candidate lies under /tmp/b.
    const std::string home = candidates.process && !candidates.process->empty() ? *candidates.process : posixHome();
    const std::string underHome = FleetDeskHookC::FleetIdentity::policyFile(home);
    // Compared in standardized form, so two spellings of one path are not read, and reported,
    // twice.
    if (PlatformKit::standardizedPath(underHome) != PlatformKit::standardizedPath(files.front())) {
        files.push_back(underHome);
    }
    return files;
}

FleetDeskStore::Flag FleetDeskStore::flag(const std::optional<std::string>& at)
{
    // An explicit file stands alone; the default locations are not tried after it.
    const std::vector<std::string> files = at ? std::vector<std::string>{*at} : candidateFiles();
    for (const std::string& file : files) {
        try {
            const auto text = PlatformKit::readFileIfExists(file);
            if (!text) {
                // An absent file is turned into an error of kind notFound, so it is reported like
                // other failures and the loop moves on to the next candidate.
                throw PlatformKit::FileError(file + ": No such file or directory", PlatformKit::FileError::Kind::notFound);
            }
            return Flag::fromJson(PlatformKit::parseJson(*text));
        } catch (const PlatformKit::FileError& error) {
            // A read error of no particular kind (a folder in the file's place, an I/O
            // error) passes silently, as the platform's code 256 does.
            if (error.kind() != PlatformKit::FileError::Kind::failed) {
                PlatformKit::writeToStandardError(
                PlatformKit::visibleControlCharactersOnOneLine(std::string("fleet-desk: flag load failed: ") + error.what())
                + "\n");
            }
        } catch (const std::exception& error) {
            PlatformKit::writeToStandardError(
                PlatformKit::visibleControlCharactersOnOneLine(std::string("fleet-desk: flag load failed: ") + error.what())
                + "\n");
        }
    }
    // The switch is off here, so a record that cannot be read hides nothing.
    return Flag{};
}

bool FleetDeskStore::isEnabled(const std::optional<std::string>& at)
{
    return flag(at).hideFleetDockIcons;
}

void FleetDeskStore::save(const Flag& value, const std::optional<std::string>& at)
{
    const std::string target = at ? *at : primaryLocation();
    const std::string bytes =
        PlatformKit::writeJson(value.toJson(), {.pretty = false, .sortedKeys = false, .escapeSlashes = true});
    // A failed write throws from here, so the notice below is never posted for a record that was
    // not stored.
    PlatformKit::writeFileAtomically(target, bytes);
    // Compares paths, not whether a file was named, so an explicit path to the primary file is
    // announced as well.
    if (PlatformKit::standardizedPath(target) == PlatformKit::standardizedPath(primaryLocation())) {
        PlatformKit::SessionSignal::post(didChangeNotification);
    }
}

void FleetDeskStore::setEnabled(bool enabled, const std::optional<std::string>& at)
{
    // Writing the resolved list fixes the defaults in the file; a later change to the default list
    // no longer affects it.
    save(Flag{enabled, flag(at).resolvedDockBundleIds()}, at);
}

void FleetDeskStore::hideAllFleet(const std::optional<std::string>& at)
{
    // The list must be empty and not absent, since an absent one would bring the default
    // exceptions back.
    save(Flag{true, std::vector<std::string>{}}, at);
}

void FleetDeskStore::setDockAllowed(std::string_view bundleId, bool allowed, const std::optional<std::string>& at)
{
    const std::string trimmed = PlatformKit::trimWhitespaceAndNewlines(bundleId);
    if (trimmed.empty()) {
        return;
    }
    const std::string lower = PlatformKit::lowercased(trimmed);
    // Checked after trimming and lower-casing, so stray spaces or capitals do not cause a refusal.
    if (!FleetDeskIdentity::isFleet(lower) || FleetDeskIdentity::isHub(lower)) {
        return;
    }
    const Flag current = flag(at);
    // The set removes entries that differ only in letter case and yields the sorted order that is
    // saved.
    std::set<std::string> entries;
    for (const std::string& entry : current.resolvedDockBundleIds()) {
        entries.insert(PlatformKit::lowercased(entry));
    }
    if (allowed) {
        entries.insert(lower);
    } else {
        entries.erase(lower);
    }
    // Keeps the switch as it was, and saves even if the list did not change, so the notice goes
    // out for a primary target.
    save(Flag{current.hideFleetDockIcons, std::vector<std::string>(entries.begin(), entries.end())}, at);
}
