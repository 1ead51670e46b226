#pragma once

#include "InstallHealthKit/HealthIssue.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace InstallHealthKit {

/// One trial launch of an installed application, as the caller observed it.
struct LaunchProbe {
    std::string bundleID;  ///< becomes the issue's subject
    std::string name;      ///< starts every issue's detail
    std::string path;
    bool skipped = false;      ///< the launch was not attempted
    bool exitedEarly = false;  ///< the process ended on its own during the probe
    std::optional<std::int32_t> exitCode;
    std::string stderr;

    bool operator==(const LaunchProbe&) const = default;
};

/// Recognises the typical fatal-at-launch messages (a resource bundle or framework the
/// build scripts did not copy, other loader or runtime fatals).
class LaunchProbeAudit final {
public:
    /// One fatalLaunchCrash issue per failing probe that a rule recognises, sorted stably
    /// by bundle id.
    [[nodiscard]] std::vector<HealthIssue> audit(const std::vector<LaunchProbe>& probes) const;
};

}  // namespace InstallHealthKit
