#pragma once

#include "PluginKit/PluginDependencyRequirement.h"
#include "PluginKit/SemVer.h"

#include <map>
#include <string>
#include <vector>

namespace PluginKit {

/// Plans the order in which plug-ins and everything they depend on would run, and checks
/// declared version requirements. Keeps no state between calls.
class DependencyResolver final {
public:
    /// Plug-in id to the ids it depends on, in declared order; an id without an entry
    /// depends on nothing.
    using DependencyMap = std::map<std::string, std::vector<std::string>>;

    struct ExecutionPlan {
        /// Ids stage by stage; each stage depends only on earlier ones and is sorted.
        std::vector<std::vector<std::string>> stages;

        /// All stages concatenated in order.
        [[nodiscard]] std::vector<std::string> sequentialOrder() const;
        bool operator==(const ExecutionPlan&) const = default;
    };

    /// Everything the targets need, in stages. Throws PluginError::cycleDetected with the
    /// dependency path and the repeated id when a path leads back to itself.
    [[nodiscard]] ExecutionPlan resolveExecutionPlan(const std::vector<std::string>& targets,
                                                     const DependencyMap& dependencyMap) const;

    /// Checks each requirement in order against the installed versions. Throws
    /// PluginError::missingDependencies for a plug-in that is not installed and
    /// PluginError::executionFailed for a version out of range.
    void validateVersionCompatibility(const std::map<std::string, SemVer>& installedPlugins,
                                      const std::vector<PluginDependencyRequirement>& requirements) const;
};

}  // namespace PluginKit
