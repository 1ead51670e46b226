#pragma once

#include "PlatformKit/Json.h"

#include <nlohmann/json.hpp>

#include <string>

namespace DorvaleCore {

/// The outcome of one fleet lifecycle operation.
struct VarnLifecycleResult {
    bool ok = false;
    std::string action{};
    std::string appID{};
    std::string message{};  ///< one line for the user
    std::string log{};      ///< the build tool's output, cut to a limit

    [[nodiscard]] PlatformKit::JsonValue toJson() const;
    /// All five keys required. Throws PlatformKit::JsonDecodeError.
    [[nodiscard]] static VarnLifecycleResult fromJson(const nlohmann::json& json);

    bool operator==(const VarnLifecycleResult&) const = default;
};

}  // namespace DorvaleCore
