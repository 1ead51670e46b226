/*
 * Finds out through git whether a stamped commit is in origin/main and how many commits it lacks,
 * with a small JSON file per commit as cache. resolve() checks the stamp and the source root,
 * tries readCache(), and only then runs git up to three times, each run with its own deadline. The
 * first run proves that the commit exists, because the other two mean nothing without it.
 * writeCache() stores the result only when both of those gave a clear answer.
 */
#include "FreshnessKit/InstallStampLineageResolver.h"

#include "CommandKit/ProcessRun.h"

#include "PlatformKit/Environment.h"
#include "PlatformKit/FileSystem.h"
#include "PlatformKit/Json.h"
#include "PlatformKit/PathComponent.h"
#include "PlatformKit/Text.h"

#include <vector>

using namespace FreshnessKit;
using InstallStampFreshness::Lineage;

namespace {

constexpr double gitDeadlineSeconds = 2.0;

// The defaults describe a run that never started, so succeeded() is false for a value-initialized
// GitRun.
struct GitRun {
    bool launched = false;
    bool ended = false;  ///< the deadline stopped it
    std::int32_t exitCode = -1;
    std::string output;

    [[nodiscard]] bool succeeded() const { return launched && !ended && exitCode == 0; }
};

GitRun git(const std::string& gitPath, const std::vector<std::string>& arguments)
{
    const auto outcome = CommandKit::ProcessRun::runTool(gitPath, arguments, gitDeadlineSeconds);
    if (!outcome) {
        return {};
    }
    // Filled by position, so this list must follow the order of GitRun's fields.
    return {true, outcome->terminated, outcome->exitCode, PlatformKit::decodeUtf8Lossy(outcome->standardOutput)};
}

std::optional<Lineage> readCache(const std::string& commit, double cacheTTL, PlatformKit::TimePoint now)
{
    const auto text = PlatformKit::readFile(InstallStampLineageResolver::cacheFile(commit));
    if (!text) {
        return std::nullopt;
    }
    const auto entry = PlatformKit::parseJsonIfValid(*text);
    if (!entry || !entry->is_object()) {
        return std::nullopt;
    }
    const auto at = entry->find("at");
    // An entry stored at 1000 with a cacheTTL of 600 still answers at 1500 (500 < 600) but no
    // longer at 1600 (600 < 600 is false). The comparison is negated as a whole so that a NaN
    // counts as expired.
    if (at == entry->end() || !at->is_number() || !(PlatformKit::unixSeconds(now) - at->get<double>() < cacheTTL)) {
        return std::nullopt;
    }
    const auto merged = entry->find("merged");
    if (merged == entry->end() || !merged->is_boolean()) {
        return std::nullopt;
    }
    Lineage lineage{merged->get<bool>(), std::nullopt};
    // The count is optional: an entry without it is still a hit, and the lineage then says only
    // whether the commit was merged.
    if (const auto behind = entry->find("behind"); behind != entry->end() && behind->is_number_integer()) {
        lineage.behindCount = behind->get<std::int64_t>();
    }
    return lineage;
}

void writeCache(const std::string& commit, const Lineage& lineage, PlatformKit::TimePoint now)
{
    PlatformKit::JsonValue entry = PlatformKit::JsonValue::object();
    entry["at"] = PlatformKit::unixSeconds(now);
    entry["merged"] = lineage.mergedIntoMain;
    // Left out rather than written as null or 0, since readCache() takes a missing key as an
    // unknown count and 0 would mean up to date.
    if (lineage.behindCount) {
        entry["behind"] = *lineage.behindCount;
    }
    try {
        // A failed write only means the next call asks git again.
        PlatformKit::writeFileAtomically(InstallStampLineageResolver::cacheFile(commit),
                                         PlatformKit::writeJson(entry, {.pretty = false, .sortedKeys = false}));
    } catch (const std::exception&) {
    }
}

}  // namespace

// The commit goes into the path as given, so resolve() reads and writes the cache only for a
// commit that is a single path component.
std::string InstallStampLineageResolver::cacheFile(const std::string& commit)
{
    return PlatformKit::appendingPathComponent(PlatformKit::homeDirectory(),
                                               ".cache/agent-tool-freshness/" + commit + ".json");
}

std::optional<Lineage> InstallStampLineageResolver::resolve(const InstallStampFreshness::Stamp& stamp, double cacheTTL,
                                                            PlatformKit::TimePoint now, const std::string& gitPath)
{
    if (!stamp.commit || stamp.commit->empty() || !stamp.sourceRoot || stamp.sourceRoot->empty()) {
        return std::nullopt;
    }
    const std::string& commit = *stamp.commit;
    const std::string& root = *stamp.sourceRoot;
    if (!PlatformKit::fileExists(root)) {
        return std::nullopt;
    }
    // The commit comes from a bundle: as a file name it must not reach outside the cache.
    const bool cacheable = PlatformKit::isSinglePathComponent(commit);
    // The entry is found by commit alone, so it answers whichever source root the stamp names. The
    // root must still exist, as that was tested above.
    if (cacheable) {
        if (auto cached = readCache(commit, cacheTTL, now)) {
            return cached;
        }
    }
    // The ^{commit} suffix makes git follow a tag to its commit and fail for other objects. This
    // failure is not cached, so a later call asks again, for example after a fetch has brought the
    // commit in.
    if (!git(gitPath, {"-C", root, "cat-file", "-e", commit + "^{commit}"}).succeeded()) {
        return std::nullopt;
    }
    const GitRun ancestor = git(gitPath, {"-C", root, "merge-base", "--is-ancestor", commit, "origin/main"});
    // Counts the commits reachable from origin/main but not from the stamped commit; commits found
    // only on the stamped side do not add to it.
    const GitRun count = git(gitPath, {"-C", root, "rev-list", "--count", commit + "..origin/main"});
    Lineage lineage{ancestor.succeeded(), std::nullopt};
    if (count.succeeded()) {
        // Git ends the number with a line feed, so "12\n" is trimmed to "12" before it is parsed.
        lineage.behindCount = PlatformKit::parseDecimalInt64(PlatformKit::trimWhitespaceAndNewlines(count.output));
    }
    // Exit 1 is git's "not an ancestor"; anything else (no origin/main, a stopped run) is
    // no answer to remember.
    const bool definite = ancestor.launched && !ancestor.ended && (ancestor.exitCode == 0 || ancestor.exitCode == 1)
                          && count.succeeded();
    if (cacheable && definite) {
        writeCache(commit, lineage, now);
    }
    return lineage;
}
