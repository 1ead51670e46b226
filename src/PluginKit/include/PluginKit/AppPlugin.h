#pragma once

#include "PluginKit/PluginExecutionContext.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace PluginKit {

/// A plug-in's answer: string keys to JSON values (strings, numbers, booleans, lists
/// and maps of such values).
using PluginValueMap = nlohmann::json::object_t;

/// Anything that offers named actions the hub can run with string arguments.
class AppPlugin {
public:
    virtual ~AppPlugin() = default;

    /// The id the registry files the plug-in under.
    [[nodiscard]] virtual std::string id() const = 0;
    [[nodiscard]] virtual std::string name() const = 0;
    /// Free-form version text.
    [[nodiscard]] virtual std::string version() const = 0;
    /// The action names offered, in the plug-in's own order.
    [[nodiscard]] virtual std::vector<std::string> actions() const = 0;
    /// Ids of the plug-ins this one needs; none by default.
    [[nodiscard]] virtual std::vector<std::string> dependencies() const { return {}; }

    /// Runs one action. Blocks until it is done; throws what the plug-in throws
    /// (normally PluginError).
    virtual PluginValueMap execute(const std::string& action, const std::vector<std::string>& argv) = 0;

    /// The last published state; by default the state-mirror file named after `id`
    /// (readDefaultFastState). The context is not used by the default.
    [[nodiscard]] virtual std::optional<PluginValueMap> readFastState(const PluginExecutionContext& context) const;

    /// The default fast-state reader: the whole top-level object of the state-mirror
    /// file of `pluginId`; none when the file is missing, unreadable, not JSON or not an
    /// object. Only the last path component of the id names the file, so an id taken
    /// from another tool's manifest cannot point outside the state folder.
    [[nodiscard]] static std::optional<PluginValueMap> readDefaultFastState(std::string_view pluginId);
};

}  // namespace PluginKit
