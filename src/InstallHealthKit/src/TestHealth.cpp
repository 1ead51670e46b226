/*
 * Stores the settings and the latest results of test runs as two JSON files under the home
 * directory. Both are saved through saveQuietly, which reports no failure, and loaded through
 * readObject and a decoder that demands every member. A config that cannot be decoded falls back
 * to the defaults, while an index that cannot be decoded gives nullopt, so callers can tell
 * missing results from a count of zero.
 */
#include "InstallHealthKit/TestHealth.h"

#include "PlatformKit/Environment.h"
#include "PlatformKit/FileSystem.h"
#include "PlatformKit/Json.h"
#include "PlatformKit/JsonDecoder.h"

using namespace InstallHealthKit;

namespace {

std::string homeFile(const char* relative)
{
    return PlatformKit::appendingPathComponent(PlatformKit::homeDirectory(), relative);
}

/// Compact, slashes escaped, as the platform's default encoder writes; failures dropped
/// because these files are a convenience the next run rewrites.
void saveQuietly(const std::string& path, const PlatformKit::JsonValue& value)
{
    try {
        // The text is complete before the disk is touched, so a value that cannot be encoded
        // leaves an existing file unchanged.
        const std::string bytes = PlatformKit::writeJson(value, {.pretty = false, .sortedKeys = false});
        try {
            PlatformKit::createDirectories(PlatformKit::deletingLastPathComponent(path));
        } catch (const PlatformKit::FileError&) {
            // The write below reports nothing either; it may still succeed.
        }
        PlatformKit::writeFileAtomically(path, bytes);
    } catch (const std::exception&) {
    }
}

// An unreadable file, invalid JSON and a top level that is not an object all give nullopt, so the
// callers can hand the value to the decoder as an object.
std::optional<nlohmann::json> readObject(const std::string& path)
{
    const auto text = PlatformKit::readFile(path);
    if (!text) {
        return std::nullopt;
    }
    auto value = PlatformKit::parseJsonIfValid(*text);
    if (!value || !value->is_object()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::string TestHealthConfig::defaultURL()
{
    return homeFile(".agent-ops/test-health/config.json");
}

// Both members are required: a file with only "keepBuild" loses that setting too and yields the
// full defaults, not a mixture.
TestHealthConfig TestHealthConfig::load(const std::string& path)
{
    try {
        if (const auto object = readObject(path)) {
            const PlatformKit::JsonDecoder decoder(*object);
            return {decoder.requiredBool("keepBuild"), decoder.requiredInt("timeoutSeconds")};
        }
    } catch (const PlatformKit::JsonDecodeError&) {
    }
    return {};
}

// The member names must stay the same as those load asks for; a renamed one would make load return
// the defaults without a word.
void TestHealthConfig::save(const std::string& path) const
{
    PlatformKit::JsonValue object = PlatformKit::JsonValue::object();
    object["keepBuild"] = keepBuild;
    object["timeoutSeconds"] = timeoutSeconds;
    saveQuietly(path, object);
}

std::string TestHealthIndex::indexURL()
{
    return homeFile(".agent-ops/test-health/index.json");
}

// Replaces the previous results entirely. The caller passes the time, which becomes updatedAt and
// is what ageInDays later measures from. An empty broken list is still written as an array,
// because read requires the member.
void TestHealthIndex::write(std::int64_t ok, std::int64_t withoutTests, const std::vector<BrokenApp>& broken,
                            const std::string& path, PlatformKit::TimePoint now)
{
    PlatformKit::JsonValue list = PlatformKit::JsonValue::array();
    for (const auto& app : broken) {
        PlatformKit::JsonValue entry = PlatformKit::JsonValue::object();
        entry["app"] = app.app;
        entry["error"] = app.error;
        list.push_back(std::move(entry));
    }
    PlatformKit::JsonValue object = PlatformKit::JsonValue::object();
    object["updatedAt"] = PlatformKit::formatISO8601(now);
    object["ok"] = ok;
    object["withoutTests"] = withoutTests;
    object["broken"] = std::move(list);
    saveQuietly(path, object);
}

// One missing or mistyped member, even inside a single broken entry, rejects the whole snapshot,
// so the counts never appear beside an incomplete list.
std::optional<TestHealthIndex::Snapshot> TestHealthIndex::read(const std::string& path)
{
    try {
        const auto object = readObject(path);
        if (!object) {
            return std::nullopt;
        }
        const PlatformKit::JsonDecoder decoder(*object);
        return Snapshot{decoder.requiredString("updatedAt"), decoder.requiredInt("ok"), decoder.requiredInt("withoutTests"),
                        decoder.requiredArray("broken", [](const PlatformKit::JsonDecoder& entry) {
                            return BrokenApp{entry.requiredString("app"), entry.requiredString("error")};
                        })};
    } catch (const PlatformKit::JsonDecodeError&) {
        return std::nullopt;
    }
}

// Takes the time as an argument rather than reading the clock. nullopt means the age is unknown,
// because updatedAt did not parse or the day count failed; it must not be read as zero days.
std::optional<std::int64_t> TestHealthIndex::ageInDays(const Snapshot& snapshot, PlatformKit::TimePoint now)
{
    const auto updated = PlatformKit::parseISO8601WholeSeconds(snapshot.updatedAt);
    if (!updated) {
        return std::nullopt;
    }
    try {
        return PlatformKit::calendarDaysBetween(*updated, now);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}
