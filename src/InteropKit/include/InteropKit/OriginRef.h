#pragma once

#include "PlatformKit/Json.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace InteropKit {

/// The origin of a request: an app, a room, a message in it and optionally the message
/// to reply to.
struct OriginRef {
    std::string app;
    std::string roomID;
    std::string messageID;
    std::optional<std::string> replyTo;  ///< written only when present

    /// Throws PlatformKit::JsonDecodeError for a missing or mistyped member.
    [[nodiscard]] static OriginRef fromJson(const nlohmann::json& json);
    [[nodiscard]] PlatformKit::JsonValue toJson() const;
    bool operator==(const OriginRef&) const = default;
};

}  // namespace InteropKit
