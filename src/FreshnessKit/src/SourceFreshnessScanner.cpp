/*
 * Decides whether an installed bundle is older than its application's sources. evaluate() takes
 * the newest file time from latestSourceMTime(), which walks three roots, and the build time from
 * installedBuild(), then compares them. evaluateAllSync() spreads evaluate() over a few threads
 * that draw target indexes from a shared counter, and each verdict lands in the slot of its
 * target. The threads share only that counter, the result slots and one guarded exception, and all
 * are joined before the results are read.
 */
#include "FreshnessKit/SourceFreshnessScanner.h"

#include "AppScanKit/AppScan.h"

#include "PlatformKit/FileStatus.h"
#include "PlatformKit/FileSystem.h"
#include "PlatformKit/PropertyList.h"
#include "PlatformKit/Text.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <filesystem>
#include <mutex>
#include <thread>

using namespace FreshnessKit;

namespace {

constexpr std::int64_t graceSeconds = 60;

/// Raises `latest` to the newest file time under `path`. The link's own status is
/// taken: a symbolic link counts with its own time and is never followed.
void walk(const std::string& path, std::int64_t& latest)
{
    const std::optional<PlatformKit::FileStatus> status = PlatformKit::linkStatus(path);
    if (!status) {
        return;
    }
    if (status->type != PlatformKit::FileType::directory) {
        const auto seconds = std::chrono::floor<std::chrono::seconds>(status->modificationTime.time_since_epoch());
        latest = std::max<std::int64_t>(latest, seconds.count());
        return;
    }
    // The names are collected first so that the directory is closed again before walk() goes
    // deeper; open handles then do not pile up with the depth. If listing fails midway, the names
    // found so far are still visited.
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(path, error), end; !error && entry != end; entry.increment(error)) {
        names.push_back(entry->path().filename().string());
    }
    for (const auto& name : names) {
        if (!name.starts_with('.')) {  // also ".build"
            walk(PlatformKit::appendingPathComponent(path, name), latest);
        }
    }
}

}  // namespace

std::optional<std::int64_t> SourceFreshnessScanner::latestSourceMTime(const std::string& appDir)
{
    std::int64_t latest = 0;
    // A root that does not exist adds nothing, because walk() returns when there is no status. The
    // roots are passed in directly, so the hidden-name test applies only to entries below them.
    for (const char* root : {"Sources", AppScanKit::AppScan::packageManifestName, "Packaging"}) {
        walk(PlatformKit::appendingPathComponent(appDir, root), latest);
    }
    // Zero is the starting value, so it also stands for "no file found"; times at or before 1970
    // cannot raise it.
    if (latest < 1) {
        return std::nullopt;
    }
    return latest;
}

std::optional<std::int64_t> SourceFreshnessScanner::installedBuild(const std::string& bundlePath)
{
    const auto info = PlatformKit::readPropertyList(PlatformKit::appendingPathComponent(bundlePath, "Contents/Info.plist"));
    if (!info || !info->is_object()) {
        return std::nullopt;
    }
    const auto version = info->find("CFBundleVersion");
    // A version stored as a number instead of a text is not accepted, and evaluate() then reports
    // unknown.
    if (version == info->end() || !version->is_string()) {
        return std::nullopt;
    }
    return PlatformKit::parseDecimalInt64(version->get<std::string>());
}

SourceFreshness SourceFreshnessScanner::evaluate(const std::string& appDir, const std::optional<std::string>& installedBundlePath)
{
    using State = SourceFreshness::State;
    const auto sourceTime = latestSourceMTime(appDir);
    // The source time is kept even when nothing is installed or the build is unreadable, so
    // callers can still show sourceDate().
    if (!installedBundlePath) {
        return {State::notInstalled, std::nullopt, sourceTime};
    }
    const auto build = installedBuild(*installedBundlePath);
    if (!build) {
        return {State::unknown, std::nullopt, sourceTime};
    }
    if (!sourceTime) {
        return {State::unknown, build, std::nullopt};
    }
    // A small build number is a counter, and comparing it with a time would make nearly every such
    // bundle look stale.
    if (*build < SourceFreshness::smallestTimeStampBuild) {
        return {State::unknown, build, sourceTime};
    }
    // Written as a difference so that a build near the top of the range cannot overflow.
    const bool stale = *sourceTime > *build && *sourceTime - *build > graceSeconds;
    // With a build at 1,700,000,000, sources at 1,700,000,060 are still up to date and at
    // 1,700,000,061 they are stale.
    return {stale ? State::stale : State::upToDate, build, sourceTime};
}

std::vector<SourceFreshness> SourceFreshnessScanner::evaluateAllSync(const std::vector<Target>& targets, int maxConcurrent)
{
    if (targets.empty()) {
        return {};
    }
    // The bound is raised to 1 before the cast, since a negative int would become a huge unsigned
    // count. Ten targets with a bound of 4 give 4 threads; two targets with a bound of 0 give 1.
    const std::size_t workers = std::min<std::size_t>(targets.size(), static_cast<std::size_t>(std::max(maxConcurrent, 1)));
    // Sized in full up front so that no thread makes the vector grow. These locals stand outside
    // the block below because the threads use them by reference and must be joined before they go
    // away.
    std::vector<SourceFreshness> results(targets.size());
    std::atomic<std::size_t> next{0};
    std::mutex failureMutex;
    std::exception_ptr failure;
    {
        std::vector<std::jthread> pool;
        pool.reserve(workers);
        for (std::size_t worker = 0; worker < workers; ++worker) {
            pool.emplace_back([&] {
                try {
                    // Each index is taken once, and each slot written by one thread only.
                    for (std::size_t index = next++; index < targets.size(); index = next++) {
                        results[index] = evaluate(targets[index].appDir, targets[index].installedBundlePath);
                    }
                } catch (...) {
                    // An exception that left the thread function would end the process, so it is
                    // kept for the caller. This thread stops taking targets while the others go
                    // on; if several fail, the last one stored is kept.
                    const std::lock_guard lock(failureMutex);
                    failure = std::current_exception();
                }
            });
        }
    }  // the pool joins here
    // Needs no lock, as the threads have already been joined. A failure discards the whole batch,
    // including verdicts that were finished.
    if (failure) {
        std::rethrow_exception(failure);
    }
    return results;
}
