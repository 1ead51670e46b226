#pragma once

#include "PlatformKit/Json.h"

#include <nlohmann/json.hpp>

#include <string>

namespace DorvaleCore {

/// One pre-ship check and its outcome. Its identity is `key`.
struct PreShipGate {
    std::string key{};
    std::string title{};
    std::string tool{};
    std::string status{};  ///< "pass", "fail", "warn", "missing" or "skip"
    std::string summary{};
    std::string detail{};
    bool blocking = false;  ///< shipping stops unless the gate passes

    [[nodiscard]] bool ok() const { return status == "pass" || status == "skip"; }

    /// The fields in order; the derived `ok` is not written.
    [[nodiscard]] PlatformKit::JsonValue toJson() const;
    /// Every key required. Throws PlatformKit::JsonDecodeError.
    [[nodiscard]] static PreShipGate fromJson(const nlohmann::json& json);

    bool operator==(const PreShipGate&) const = default;
};

}  // namespace DorvaleCore
