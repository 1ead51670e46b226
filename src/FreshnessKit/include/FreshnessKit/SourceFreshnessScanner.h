#pragma once

#include "FreshnessKit/SourceFreshness.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

/// Compares an installed bundle's build time with the latest change of its
/// application's sources. Reads the file system only; nothing throws.
namespace FreshnessKit::SourceFreshnessScanner {

/// The bound the fleet catalogue uses for a batch.
inline constexpr int defaultMaxConcurrent = 4;

/// One application of a batch.
struct Target {
    std::string appDir;                               ///< the application's source folder
    std::optional<std::string> installedBundlePath;   ///< the folder that holds "Contents"

    bool operator==(const Target&) const = default;
};

/// The verdict for one application; `installedBundlePath` absent means not installed.
[[nodiscard]] SourceFreshness evaluate(const std::string& appDir, const std::optional<std::string>& installedBundlePath);

/// The latest modification time (whole seconds) of the files under appDir's "Sources",
/// its package manifest (AppScanKit's packageManifestName) and "Packaging"; hidden
/// entries and ".build" are skipped, symbolic links count with their own time, folders'
/// times never count. Absent when no file (with a time after 1970) is found.
[[nodiscard]] std::optional<std::int64_t> latestSourceMTime(const std::string& appDir);

/// The bundle's Contents/Info.plist CFBundleVersion when it is a text that reads as a
/// decimal integer.
[[nodiscard]] std::optional<std::int64_t> installedBuild(const std::string& bundlePath);

/// One verdict per target, in the targets' order, evaluated on at most
/// max(1, maxConcurrent) threads at once. Blocks until all are done.
[[nodiscard]] std::vector<SourceFreshness> evaluateAllSync(const std::vector<Target>& targets, int maxConcurrent);

}  // namespace FreshnessKit::SourceFreshnessScanner
