#pragma once

#include "PlatformKit/Dates.h"
#include "PlatformKit/Json.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>

/// The store library's entry in the state mirror: <state folder>/varn.json. (The hub core
/// has an adopter of the same name for its own file.)
namespace VarnCoreKit::StateMirrorAdoption {

inline constexpr std::string_view appName = "varn";

/// The store library's published counts.
struct State {
    std::string status{};
    std::int64_t installedProductCount = 0;
    std::int64_t cachedProductCount = 0;
    std::int64_t lastPrunedProductCount = 0;
    PlatformKit::TimePoint generatedAt{};

    /// The counts as JSON integers; "generatedAt" as seconds since 2001-01-01.
    [[nodiscard]] PlatformKit::JsonValue toJson() const;
    /// All five keys required. Throws PlatformKit::JsonDecodeError.
    [[nodiscard]] static State fromJson(const nlohmann::json& json);

    bool operator==(const State&) const = default;
};

/// Publishes the counts with the current time under "varn"; never reports anything.
void publish(std::string_view status, std::int64_t installedProductCount, std::int64_t cachedProductCount,
             std::int64_t lastPrunedProductCount);

}  // namespace VarnCoreKit::StateMirrorAdoption
