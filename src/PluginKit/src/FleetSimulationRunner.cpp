/*
 * Plans every app of a dependency map as if it alone were the target and gathers figures about the
 * fleet. Each app goes through the resolver once against the whole map; its stage count feeds the
 * depth maximum, and a cycle error is recorded rather than ending the run.
 */
#include "PluginKit/FleetSimulationRunner.h"

#include "PluginKit/PluginError.h"

#include <algorithm>

using namespace PluginKit;

namespace {

constexpr std::size_t sampleLimit = 5;

}  // namespace

FleetSimulationRunner::SimulationReport FleetSimulationRunner::simulateFleet(
    const DependencyResolver::DependencyMap& dependencyMap) const
{
    SimulationReport report;
    const DependencyResolver resolver;
    std::vector<std::pair<std::string, DependencyResolver::ExecutionPlan>> complexPlans;
    for (const auto& [app, dependencies] : dependencyMap) {
        report.totalDependencyLinks += static_cast<std::int64_t>(dependencies.size());
        if (!dependencies.empty()) {
            // Counted before planning, so an app whose plan fails still belongs to this total and
            // not to the independent apps.
            ++report.appsWithDependencies;
        }
        try {
            DependencyResolver::ExecutionPlan plan = resolver.resolveExecutionPlan({app}, dependencyMap);
            const auto depth = static_cast<std::int64_t>(plan.stages.size());
            report.maxPipelineDepth = std::max(report.maxPipelineDepth, depth);
            // Three stages or two direct dependencies qualify; two stages with one direct
            // dependency do not.
            if (depth > 2 || dependencies.size() > 1) {
                complexPlans.emplace_back(app, std::move(plan));
            }
        } catch (const PluginError& error) {
            if (error.kind() == PluginError::Kind::cycleDetected) {
                report.detectedCycles.push_back(error.payload());
            }
        } catch (const std::exception&) {
            // Any other failure leaves the app in the totals only.
        }
    }
    report.totalApps = static_cast<std::int64_t>(dependencyMap.size());
    report.independentApps = report.totalApps - report.appsWithDependencies;
    // Keeps the first five in map order; resize would otherwise pad a shorter list with empty
    // plans.
    if (complexPlans.size() > sampleLimit) {
        complexPlans.resize(sampleLimit);
    }
    report.sampleComplexPlans = std::move(complexPlans);
    return report;
}
