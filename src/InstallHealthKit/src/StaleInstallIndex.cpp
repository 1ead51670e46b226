/*
 * Keeps a small JSON file that maps each outdated tool to the reason, so that a program can warn
 * about itself at start without running git or hashing. write replaces the whole index, clear
 * removes one tool, and reason and warnIfStale look a tool up through readSnapshot. Failures are
 * tolerated throughout: an unreadable index counts as no index, and failed file writes are
 * reported on standard error rather than thrown.
 */
#include "InstallHealthKit/StaleInstallIndex.h"

#include "PlatformKit/Dates.h"
#include "PlatformKit/FileSystem.h"
#include "PlatformKit/Json.h"
#include "PlatformKit/StandardStreams.h"

#include "StateRootKit/StateRoot.h"

#include <algorithm>

using namespace InstallHealthKit;

namespace {

// The members written here must match what readSnapshot demands: a text "updatedAt" and an object
// "stale" holding only text.
std::string encode(const StaleInstallIndex::Snapshot& snapshot)
{
    PlatformKit::JsonValue stale = PlatformKit::JsonValue::object();
    for (const auto& [tool, why] : snapshot.stale) {
        stale[tool] = why;
    }
    PlatformKit::JsonValue object = PlatformKit::JsonValue::object();
    object["updatedAt"] = snapshot.updatedAt;
    object["stale"] = std::move(stale);
    return PlatformKit::writeJson(object, {.pretty = false, .sortedKeys = false, .escapeSlashes = true});
}

}  // namespace

// All or nothing: a missing file, invalid JSON, a missing member or one of the wrong type gives
// nullopt, never a partly filled snapshot.
std::optional<StaleInstallIndex::Snapshot> StaleInstallIndex::readSnapshot(const std::string& indexPath)
{
    try {
        const auto text = PlatformKit::readFile(indexPath);
        if (!text) {
            return std::nullopt;
        }
        const auto index = PlatformKit::parseJsonIfValid(*text);
        if (!index || !index->is_object()) {
            return std::nullopt;
        }
        const auto updatedAt = index->find("updatedAt");
        const auto stale = index->find("stale");
        if (updatedAt == index->end() || !updatedAt->is_string() || stale == index->end() || !stale->is_object()) {
            return std::nullopt;
        }
        Snapshot snapshot{updatedAt->get<std::string>(), {}};
        for (auto entry = stale->begin(); entry != stale->end(); ++entry) {
            if (!entry->is_string()) {
                // A single reason that is not text rejects the whole index, including the entries
                // already copied.
                return std::nullopt;
            }
            snapshot.stale[entry.key()] = entry->get<std::string>();
        }
        return snapshot;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Returns a plain file path; the state root is resolved from the current environment and home
// directory at each call.
std::string StaleInstallIndex::indexURL()
{
    return StateRootKit::path(relativePath, PlatformKit::currentEnvironment(), PlatformKit::homeDirectory());
}

// The entries become the entire index, so a tool not listed is no longer stale. When a tool
// appears twice, the later reason wins, and an empty list still writes a file with an empty
// "stale" object.
void StaleInstallIndex::write(const std::vector<std::pair<std::string, std::string>>& entries,
                              const std::string& indexPath)
{
    Snapshot snapshot{PlatformKit::formatISO8601(PlatformKit::now()), {}};
    for (const auto& [tool, why] : entries) {
        snapshot.stale[tool] = why;
    }
    try {
        const std::string bytes = encode(snapshot);
        // The folder must exist before the atomic write, which on a first run it may not.
        PlatformKit::createDirectories(PlatformKit::deletingLastPathComponent(indexPath));
        PlatformKit::writeFileAtomically(indexPath, bytes);
    } catch (const std::exception& error) {
        PlatformKit::writeToStandardError(std::string("stale-index 쓰기 실패(색인은 캐시, 정본은 스탬프+git): ")
                                          + error.what() + "\n");
    }
}

// Does nothing, and leaves the file untouched, when the index cannot be read or the tool is not in
// it. Otherwise the rest is written back with its old updatedAt, since dropping one tool is not a
// new survey of the others.
void StaleInstallIndex::clear(const std::string& tool, const std::string& indexPath)
{
    auto snapshot = readSnapshot(indexPath);
    if (!snapshot || snapshot->stale.erase(tool) == 0) {
        return;
    }
    std::string bytes;
    try {
        // Encoding comes before any write, so a failure here leaves the existing file as it was.
        bytes = encode(*snapshot);
    } catch (const std::exception&) {
        return;
    }
    try {
        PlatformKit::writeFileAtomically(indexPath, bytes);
    } catch (const std::exception& error) {
        PlatformKit::writeToStandardError(std::string("stale-index 정리 실패(다음 doctor 가 다시 쓴다): ")
                                          + error.what() + "\n");
    }
}

// nullopt covers both a tool that is not listed and an index that cannot be read; a caller cannot
// tell the two apart.
std::optional<std::string> StaleInstallIndex::reason(const std::string& tool, const std::string& indexPath)
{
    const auto snapshot = readSnapshot(indexPath);
    if (!snapshot) {
        return std::nullopt;
    }
    const auto entry = snapshot->stale.find(tool);
    if (entry == snapshot->stale.end()) {
        return std::nullopt;
    }
    return entry->second;
}

void StaleInstallIndex::writeToStandardError(const std::string& text)
{
    PlatformKit::writeToStandardError(text);
}

// Calls emit at most once, with the finished banner. The cheap checks come first, so a silenced or
// nameless call never reads the index. Exceptions from emit are swallowed as well.
void StaleInstallIndex::warnIfStale(const std::optional<std::string>& toolName,
                                    const std::vector<std::string>& commandLine,
                                    const PlatformKit::EnvironmentMap& environment,
                                    const std::string& indexPath,
                                    bool quietWhenJSON,
                                    const std::function<void(const std::string&)>& emit)
{
    try {
        // The variable's presence is enough; its value is not looked at.
        if (environment.contains(std::string(silenceKey))) {
            return;
        }
        // Matches "--json" only as a whole argument, so "--json=1" does not silence the banner.
        if (quietWhenJSON && std::find(commandLine.begin(), commandLine.end(), "--json") != commandLine.end()) {
            return;
        }
        // Guards the front() call below, which is undefined on an empty command line.
        if (!toolName && commandLine.empty()) {
            return;
        }
        // An explicit name wins; otherwise "/usr/local/bin/foo" becomes "foo". The result must
        // equal the key used in the index, or no warning appears.
        const std::string name = toolName ? *toolName : PlatformKit::lastPathComponent(commandLine.front());
        if (name.empty()) {
            return;
        }
        const auto why = reason(name, indexPath);
        if (!why) {
            return;
        }
        emit("⚠ " + name + ": 설치본이 소스보다 낡았습니다 — " + *why + "\n"
             + "  이 결과는 옛 코드에서 나온 것입니다. 재설치: ordwin ship apps/<앱> release\n");
    } catch (...) {
        // A banner is advice; failing to give it must not stop the program.
    }
}

void StaleInstallBanner::printToStderr(const std::optional<std::string>& toolName,
                                       const std::vector<std::string>& commandLine,
                                       const PlatformKit::EnvironmentMap& environment,
                                       const std::string& indexPath,
                                       bool quietWhenJSON)
{
    StaleInstallIndex::warnIfStale(toolName, commandLine, environment, indexPath, quietWhenJSON,
                                   StaleInstallIndex::writeToStandardError);
}
