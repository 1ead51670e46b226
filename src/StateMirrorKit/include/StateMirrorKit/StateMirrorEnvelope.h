#pragma once

#include "PlatformKit/Json.h"

#include <string>

namespace StateMirrorKit {

/// A state mirror file as read back: {"app", "updatedAt", "state"}; other members are ignored.
struct StateMirrorEnvelope {
    std::string app;
    std::string updatedAt;  ///< the ISO-8601 text as written, not parsed
    PlatformKit::JsonValue state;

    bool operator==(const StateMirrorEnvelope&) const = default;
};

}  // namespace StateMirrorKit
