#pragma once

#include "PlatformKit/Dates.h"
#include "PlatformKit/Json.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

/// The hub's entry in the state mirror: <state folder>/dorvale.json, which the maker's
/// tools and the hub plug-in's fast-state read look at. (The store client has an adopter
/// of the same name for its own file.)
namespace DorvaleCore::StateMirrorAdoption {

inline constexpr std::string_view appName = "dorvale";

/// The hub's published state.
struct State {
    std::string status{};
    PlatformKit::TimePoint generatedAt{};
    std::string cli{"dorvale"};
    bool cliReady = true;

    /// "generatedAt" as seconds since 2001-01-01, as the state mirror writes dates.
    [[nodiscard]] PlatformKit::JsonValue toJson() const;
    /// All four keys required. Throws PlatformKit::JsonDecodeError.
    [[nodiscard]] static State fromJson(const nlohmann::json& json);

    bool operator==(const State&) const = default;
};

/// Publishes {status, now, "dorvale", true} under "dorvale"; never reports anything.
void publish(std::string_view status);

}  // namespace DorvaleCore::StateMirrorAdoption
