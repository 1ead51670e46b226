#pragma once

#include "PlatformKit/Environment.h"

#include <optional>
#include <string>

namespace PluginKit {

/// Which tenant and which room a plug-in works for.
struct PluginExecutionContext {
    std::string tenantId;               ///< "host" when no tenant is active
    std::optional<std::string> roomId;  ///< the conversation room, when there is one

    /// The active tenant of the user's home folder (read on every call), else "host";
    /// no room.
    [[nodiscard]] static PluginExecutionContext current();

    /// A copy of `inherited` with TENANT_ID set to the tenant and, only when there is a
    /// room, ROOM_ID set to it. Nothing is removed: without a room an inherited ROOM_ID
    /// passes through.
    [[nodiscard]] PlatformKit::EnvironmentMap makeEnvironment(PlatformKit::EnvironmentMap inherited) const;
};

}  // namespace PluginKit
