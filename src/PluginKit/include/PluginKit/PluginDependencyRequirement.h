#pragma once

#include <optional>
#include <string>

namespace PluginKit {

/// A plug-in that another one needs, with the versions it accepts. The bounds stay text
/// until a range test parses them; absent or empty means no bound on that side.
struct PluginDependencyRequirement {
    std::string pluginId;
    std::optional<std::string> minVersion;
    std::optional<std::string> maxVersion;

    bool operator==(const PluginDependencyRequirement&) const = default;
};

}  // namespace PluginKit
