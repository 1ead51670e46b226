#pragma once

#include "PluginKit/PluginExecutionContext.h"
#include "PluginKit/PluginRegistry.h"

#include "PlatformKit/Json.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace PluginKit {

/// One summary of a registry's plug-ins for a tenant: a card per plug-in and the counts.
class PluginFleetHub final {
public:
    struct PluginStatusCard {
        std::string pluginId;
        std::string name;
        std::string version;
        bool isHealthy = false;
        /// Strings unchanged, numbers in shortest decimal form (3, 2.5), anything else
        /// compact JSON (true, null, [1,2]).
        std::map<std::string, std::string> fastState;
        std::vector<std::string> actions;
        std::vector<std::string> dependencies;

        /// Every key required; throws PlatformKit::JsonDecodeError.
        [[nodiscard]] static PluginStatusCard fromJson(const nlohmann::json& json);
        [[nodiscard]] PlatformKit::JsonValue toJson() const;
        bool operator==(const PluginStatusCard&) const = default;
    };

    struct TenantHubSummary {
        std::string tenantId;
        std::int64_t totalPlugins = 0;
        std::int64_t healthyCount = 0;
        std::vector<PluginStatusCard> cards;  ///< in the registry's listing order

        [[nodiscard]] static TenantHubSummary fromJson(const nlohmann::json& json);
        [[nodiscard]] PlatformKit::JsonValue toJson() const;
        bool operator==(const TenantHubSummary&) const = default;
    };

    /// A plug-in that reports fast state (even an empty map) is healthy; one without is
    /// unhealthy only when it is a command-line adapter whose executable we may not run.
    /// Fast state is read outside the registry's lock. Never throws.
    [[nodiscard]] TenantHubSummary collectSummary(const PluginExecutionContext& context,
                                                  const PluginRegistry& registry) const;
};

}  // namespace PluginKit
