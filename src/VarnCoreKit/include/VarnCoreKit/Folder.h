#pragma once

#include "PlatformKit/Dates.h"
#include "PlatformKit/Json.h"

#include <nlohmann/json.hpp>

#include <string>

namespace VarnCoreKit {

/// One registered install folder, a record of `folders.json`.
struct Folder {
    std::string id{};    ///< UUID, canonical upper-case text
    std::string name{};  ///< display name, trimmed
    std::string path{};  ///< absolute, standardized when registered
    PlatformKit::TimePoint createdAt{};

    /// Throws PlatformKit::JsonDecodeError.
    [[nodiscard]] static Folder fromJson(const nlohmann::json& json);
    [[nodiscard]] PlatformKit::JsonValue toJson() const;

    bool operator==(const Folder&) const = default;
};

}  // namespace VarnCoreKit
