/*
 * Reads and changes the update-check settings of apps, each stored in a preferences domain named
 * by the app's bundle id. Reading gathers the installed apps into a list ordered by name and falls
 * back to defaults for values it cannot use. Writing goes through one method that checks the id
 * before it touches a domain and reports failures as AutoUpdatePolicyError. Intervals are hours
 * for callers but seconds in storage.
 */
#include "DorvaleCore/AutoUpdatePolicyService.h"

#include "PlatformKit/LocalizedOrder.h"
#include "PlatformKit/StandardStreams.h"
#include "PlatformKit/Text.h"
#include "PlatformKit/UserDefaults.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

using namespace DorvaleCore;

namespace {

// The bundle id names the domain's file, so it must be one plain file name.
bool isSafeFileName(const std::string& name)
{
    if (name.empty() || name == "." || name == ".." || name.size() > 200) {
        return false;
    }
    // The cast matters where char is signed: bytes of non-ASCII UTF-8 text would be negative,
    // count as below 0x20 and make the name unusable.
    return std::none_of(name.begin(), name.end(),
                        [](char c) { return c == '/' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

bool readChecks(const PlatformKit::UserDefaults& domain)
{
    const auto value = domain.value(AutoUpdatePolicyService::checksKey);
    // Checks count as on unless a real boolean says otherwise; a missing value or one of another
    // type reads as true.
    return value && value->is_boolean() ? value->get<bool>() : true;
}

std::optional<std::int64_t> storedSeconds(const nlohmann::json& value)
{
    if (value.is_number_integer()) {
        // An unsigned value above the signed range is dropped, since converting it would turn it
        // into a different number.
        return value.is_number_unsigned() && value.get<std::uint64_t>() > std::numeric_limits<std::int64_t>::max()
                   ? std::nullopt
                   : std::optional<std::int64_t>(value.get<std::int64_t>());
    }
    if (value.is_number_float()) {
        // Fractions are cut toward zero, so 3599.9 becomes 3599. The limits below lie just inside
        // the 64-bit range, which keeps the later cast defined.
        const double seconds = std::trunc(value.get<double>());
        // Not finite or beyond 64 bits: unusable.
        if (!std::isfinite(seconds) || seconds < -9.2e18 || seconds > 9.2e18) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(seconds);
    }
    return std::nullopt;
}

std::int64_t readIntervalHours(const PlatformKit::UserDefaults& domain)
{
    const auto value = domain.value(AutoUpdatePolicyService::intervalKey);
    const auto seconds = value ? storedSeconds(*value) : std::nullopt;
    if (!seconds) {
        return AutoUpdatePolicyService::defaultHours;
    }
    // Rounds down to whole hours, with one hour as the least: 7200 gives 2, 5400 gives 1, and 60,
    // zero or a negative number also give 1. No upper limit is applied when reading.
    return *seconds >= 3600 ? *seconds / 3600 : 1;
}

}  // namespace

AutoUpdatePolicyService::AutoUpdatePolicyService(std::optional<std::string> preferencesFolder)
    : m_folder(std::move(preferencesFolder))
{
}

std::vector<AutoUpdateAppPolicy> AutoUpdatePolicyService::snapshot(const std::vector<VarnLibraryApp>& apps) const
{
    std::vector<AutoUpdateAppPolicy> policies;
    for (const VarnLibraryApp& app : apps) {
        if (!app.installed || !app.bundleIdentifier || app.bundleIdentifier->empty()) {
            continue;
        }
        if (!isSafeFileName(*app.bundleIdentifier)) {
            // Its domain would be some other file: leave it out, but not silently.
            PlatformKit::writeToStandardError("warning: skipping the update settings of "
                                              + PlatformKit::visibleControlCharactersOnOneLine(app.displayName + " ("
                                                                                               + app.id + ")")
                                              + ": its bundle id is not a usable file name\n");
            continue;
        }
        AutoUpdateAppPolicy policy{*app.bundleIdentifier, app.displayName, app.id};
        const PlatformKit::UserDefaults domain(*app.bundleIdentifier, m_folder);
        policy.automaticChecks = readChecks(domain);
        policy.checkIntervalHours = readIntervalHours(domain);
        policies.push_back(std::move(policy));
    }
    const PlatformKit::LocalizedOrder order;
    // The stable sort leaves apps whose names compare equal in the order they were passed in.
    std::stable_sort(policies.begin(), policies.end(), [&](const AutoUpdateAppPolicy& a, const AutoUpdateAppPolicy& b) {
        return order.compare(a.displayName, b.displayName) < 0;
    });
    return policies;
}

void AutoUpdatePolicyService::write(const std::string& bundleID, const char* key, const nlohmann::json& value) const
{
    // Checked before the domain is opened, because the id decides which file is written.
    if (!isSafeFileName(bundleID)) {
        throw AutoUpdatePolicyError(AutoUpdatePolicyError::Kind::invalidBundleID,
                                    "Not a usable bundle id: \"" + bundleID + "\"");
    }
    try {
        PlatformKit::UserDefaults(bundleID, m_folder).set(key, value);
    } catch (const std::exception& error) {
        throw AutoUpdatePolicyError(AutoUpdatePolicyError::Kind::writeFailed,
                                    "Could not change the update settings of " + bundleID + ": " + error.what());
    }
}

void AutoUpdatePolicyService::setAutomaticChecks(const std::string& bundleID, bool enabled) const
{
    write(bundleID, checksKey, enabled);
}

void AutoUpdatePolicyService::setCheckIntervalHours(const std::string& bundleID, std::int64_t hours) const
{
    // Clamping happens in hours before the conversion, so the multiplication works on a value
    // within the limits and not on whatever the caller passed.
    write(bundleID, intervalKey, std::clamp(hours, minimumHours, maximumHours) * 3600);
}

// Goes on after a failure and throws once at the end, with one line per failed app. Changes
// already written stay in place. The thrown kind is writeFailed even if an unusable id was the
// cause. Unlike snapshot, it does not skip apps that are not installed.
void AutoUpdatePolicyService::setAll(const std::vector<VarnLibraryApp>& apps, bool enabled) const
{
    std::string failures;
    for (const VarnLibraryApp& app : apps) {
        if (!app.bundleIdentifier || app.bundleIdentifier->empty()) {
            continue;
        }
        try {
            setAutomaticChecks(*app.bundleIdentifier, enabled);
        } catch (const AutoUpdatePolicyError& error) {
            failures += (failures.empty() ? "" : "\n") + std::string(error.what());
        }
    }
    if (!failures.empty()) {
        throw AutoUpdatePolicyError(AutoUpdatePolicyError::Kind::writeFailed, failures);
    }
}
