#pragma once

#include <cstdint>
#include <string>

namespace DorvaleCore {

/// The update settings of one installed fleet application; identity is `bundleID`.
struct AutoUpdateAppPolicy {
    std::string bundleID{};
    std::string displayName{};
    std::string appID{};
    bool automaticChecks = true;
    std::int64_t checkIntervalHours = 24;

    bool operator==(const AutoUpdateAppPolicy&) const = default;
};

}  // namespace DorvaleCore
