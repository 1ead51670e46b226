#pragma once

#include "PlatformKit/Dates.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace InstallHealthKit {

/// Settings of the fleet's test runs, kept in the home folder. Loading never fails:
/// anything unusable gives the defaults (no partial merge).
struct TestHealthConfig {
    bool keepBuild = true;
    std::int64_t timeoutSeconds = 900;

    /// <home>/.agent-ops/test-health/config.json
    [[nodiscard]] static std::string defaultURL();
    /// The file's two values; the defaults when it is missing, not JSON, or lacks either key.
    [[nodiscard]] static TestHealthConfig load(const std::string& path);
    /// Writes compact JSON atomically (the folder created); a failure is dropped.
    void save(const std::string& path) const;

    bool operator==(const TestHealthConfig&) const = default;
};

/// The summary of the last test run of the fleet.
namespace TestHealthIndex {

struct BrokenApp {
    std::string app;
    std::string error;

    bool operator==(const BrokenApp&) const = default;
};

struct Snapshot {
    std::string updatedAt;  ///< ISO-8601 in UTC, whole seconds
    std::int64_t ok = 0;
    std::int64_t withoutTests = 0;
    std::vector<BrokenApp> broken;

    bool operator==(const Snapshot&) const = default;
};

/// <home>/.agent-ops/test-health/index.json
[[nodiscard]] std::string indexURL();
/// Replaces the index, stamped with `now`; a failure is dropped.
void write(std::int64_t ok, std::int64_t withoutTests, const std::vector<BrokenApp>& broken, const std::string& path,
           PlatformKit::TimePoint now);
/// Absent when the file is missing or any of the four keys is missing or of the wrong type.
[[nodiscard]] std::optional<Snapshot> read(const std::string& path);
/// Whole calendar days (local zone) from the run to `now`; absent when "updatedAt" is
/// not an ISO-8601 date-time with whole seconds and a zone.
[[nodiscard]] std::optional<std::int64_t> ageInDays(const Snapshot& snapshot, PlatformKit::TimePoint now);

}  // namespace TestHealthIndex

}  // namespace InstallHealthKit
