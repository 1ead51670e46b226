#pragma once

#include "PlatformKit/Dates.h"
#include "PlatformKit/Json.h"

#include <nlohmann/json.hpp>

#include <string>

namespace VarnCoreKit {

/// This computer as the store client names it, kept in `device.json`.
struct DeviceIdentity {
    std::string deviceId{};  ///< random UUID, canonical upper-case text
    std::string os{};        ///< "mac" when made by this program
    std::string hostname{};  ///< the computer's name when the identity was made
    PlatformKit::TimePoint registeredAt{};

    /// All four keys required. Throws PlatformKit::JsonDecodeError.
    [[nodiscard]] static DeviceIdentity fromJson(const nlohmann::json& json);
    [[nodiscard]] PlatformKit::JsonValue toJson() const;

    bool operator==(const DeviceIdentity&) const = default;
};

}  // namespace VarnCoreKit
