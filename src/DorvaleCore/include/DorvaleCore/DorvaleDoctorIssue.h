#pragma once

#include "PlatformKit/Json.h"

#include <nlohmann/json.hpp>

#include <string>

namespace DorvaleCore {

/// One finding of the doctor. Its identity is `id` (equality compares all fields).
struct DorvaleDoctorIssue {
    std::string id{};  ///< a short word naming the check
    std::string severity{};  ///< "info", "warn" or "error"
    std::string message{};

    [[nodiscard]] PlatformKit::JsonValue toJson() const;
    /// All three keys required. Throws PlatformKit::JsonDecodeError.
    [[nodiscard]] static DorvaleDoctorIssue fromJson(const nlohmann::json& json);

    bool operator==(const DorvaleDoctorIssue&) const = default;
};

}  // namespace DorvaleCore
