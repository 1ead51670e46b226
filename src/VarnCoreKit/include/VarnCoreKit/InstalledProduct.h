#pragma once

#include "PlatformKit/Dates.h"
#include "PlatformKit/Json.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace VarnCoreKit {

/// One record of the legacy ledger `ledger.json` (camelCase keys, ISO-8601 dates).
struct InstalledProduct {
    std::int64_t productId = 0;
    std::string name{};
    std::optional<std::string> bundleSha256{};
    PlatformKit::TimePoint installedAt{};
    std::int64_t sizeBytes = 0;

    /// Strict: every key but `bundleSha256` is required. Throws PlatformKit::JsonDecodeError.
    [[nodiscard]] static InstalledProduct fromJson(const nlohmann::json& json);
    /// `bundleSha256` left out when absent.
    [[nodiscard]] PlatformKit::JsonValue toJson() const;

    bool operator==(const InstalledProduct&) const = default;
};

}  // namespace VarnCoreKit
