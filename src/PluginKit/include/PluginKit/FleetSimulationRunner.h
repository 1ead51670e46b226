#pragma once

#include "PluginKit/DependencyResolver.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace PluginKit {

/// Resolves a plan for every app of a dependency map and measures the fleet.
class FleetSimulationRunner final {
public:
    struct SimulationReport {
        std::int64_t totalApps = 0;
        std::int64_t appsWithDependencies = 0;
        std::int64_t independentApps = 0;
        std::int64_t totalDependencyLinks = 0;  ///< repeated ids counted each time
        std::vector<std::vector<std::string>> detectedCycles;  ///< one id path per app whose plan has a cycle
        std::int64_t maxPipelineDepth = 0;                      ///< most stages among resolved plans
        /// The first five plans of more than two stages or more than one direct dependency.
        std::vector<std::pair<std::string, DependencyResolver::ExecutionPlan>> sampleComplexPlans;
    };

    /// Visits the map in key order, so the report's lists are reproducible. Never throws
    /// for a plan: an app whose plan fails otherwise than by a cycle only counts.
    [[nodiscard]] SimulationReport simulateFleet(const DependencyResolver::DependencyMap& dependencyMap) const;
};

}  // namespace PluginKit
