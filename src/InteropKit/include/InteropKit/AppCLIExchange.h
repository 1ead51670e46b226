#pragma once

#include "PlatformKit/Json.h"

#include <nlohmann/json.hpp>

#include <string>

namespace InteropKit::AppCLIExchange {

/// One app-to-command-line data exchange that a tool offers in its manifest.
struct Advertised {
    std::string id;  ///< the exchange identifier
    std::string command;
    std::string result;

    /// All three members are required; throws PlatformKit::JsonDecodeError.
    [[nodiscard]] static Advertised fromJson(const nlohmann::json& json);
    [[nodiscard]] PlatformKit::JsonValue toJson() const;
    bool operator==(const Advertised&) const = default;
};

}  // namespace InteropKit::AppCLIExchange
