#pragma once

#include "InteropKit/Capabilities.h"

#include "PlatformKit/Json.h"

#include <nlohmann/json.hpp>

#include <map>
#include <string>

namespace InteropKit {

/// The per-user tool registry: each tool's capability manifest under its name.
struct Registry {
    std::map<std::string, Capabilities> apps;
    std::string updatedAt;  ///< "yyyy-MM-ddTHH:mm:ssZ" of the last upsert; "" when none

    /// Strict: both "apps" and "updatedAt" are required, every app must be a manifest.
    /// Throws PlatformKit::JsonDecodeError.
    [[nodiscard]] static Registry fromJson(const nlohmann::json& json);
    [[nodiscard]] PlatformKit::JsonValue toJson() const;

    bool operator==(const Registry&) const = default;
};

}  // namespace InteropKit
