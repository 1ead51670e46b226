/*
 * Turns a dependency map into stages that can run one after another, and tests installed versions
 * against declared bounds. Planning has two passes: a depth-first walk gathers every id the
 * targets reach and throws on a cycle, then a topological sort peels off, stage by stage, the ids
 * whose dependencies are all placed. The walk's set and list of ids are shared across the targets
 * and feed the second pass. The version check is independent of planning and stops at the first
 * requirement that is not met.
 */
#include "PluginKit/DependencyResolver.h"

#include "PluginKit/PluginError.h"

#include <algorithm>
#include <set>

using namespace PluginKit;

namespace {

const std::vector<std::string>& dependenciesOf(const DependencyResolver::DependencyMap& map, const std::string& id)
{
    // Static, because callers keep a reference to the result after the return.
    static const std::vector<std::string> none;
    const auto entry = map.find(id);
    return entry == map.end() ? none : entry->second;
}

// Depth first; the path test comes before the collected test so that a way back to an
// id still on the path is caught even when that id was already collected.
void collect(const std::string& id, std::vector<std::string>& path, const DependencyResolver::DependencyMap& map,
             std::set<std::string>& collected, std::vector<std::string>& order)
{
    if (std::find(path.begin(), path.end(), id) != path.end()) {
        // The reported path starts at the target, not at the repeated id: with X to A, A to B and
        // B to A it reads X, A, B, A.
        std::vector<std::string> cycle = path;
        cycle.push_back(id);
        throw PluginError::cycleDetected(std::move(cycle));
    }
    // Marking the id before its dependencies are walked lists it once, however many ids need it.
    if (!collected.insert(id).second) {
        return;
    }
    order.push_back(id);
    path.push_back(id);
    for (const std::string& dependency : dependenciesOf(map, id)) {
        collect(dependency, path, map, collected, order);
    }
    // Leaving the path lets a sibling reach this id again without it being taken for a cycle.
    path.pop_back();
}

}  // namespace

std::vector<std::string> DependencyResolver::ExecutionPlan::sequentialOrder() const
{
    std::vector<std::string> order;
    for (const std::vector<std::string>& stage : stages) {
        order.insert(order.end(), stage.begin(), stage.end());
    }
    return order;
}

DependencyResolver::ExecutionPlan DependencyResolver::resolveExecutionPlan(const std::vector<std::string>& targets,
                                                                           const DependencyMap& dependencyMap) const
{
    std::set<std::string> collected;
    std::vector<std::string> order;
    for (const std::string& target : targets) {
        // Each target starts a fresh path but shares the collected set, so a repeated target, or
        // one an earlier target already reached, adds nothing.
        std::vector<std::string> path;
        collect(target, path, dependencyMap, collected, order);
    }

    std::map<std::string, int> inDegree;
    std::map<std::string, std::vector<std::string>> dependents;
    for (const std::string& id : order) {
        inDegree[id] = 0;
        dependents[id];
    }
    for (const std::string& id : order) {
        for (const std::string& dependency : dependenciesOf(dependencyMap, id)) {
            if (collected.contains(dependency)) {
                // A dependency listed twice is entered twice on both sides, so the count still
                // falls to exactly 0. Example: A needs B and C, B needs C; the degrees are A 2, B
                // 1, C 0, and the stages become C, then B, then A.
                dependents[dependency].push_back(id);
                ++inDegree[id];
            }
        }
    }

    ExecutionPlan plan;
    std::vector<std::string> stage;
    for (const auto& [id, degree] : inDegree) {
        if (degree == 0) {
            stage.push_back(id);
        }
    }
    std::size_t placed = 0;
    while (!stage.empty()) {
        // The first stage comes sorted from the map, but later ones fill in the order their last
        // dependency is placed; sorting keeps plans reproducible.
        std::sort(stage.begin(), stage.end());
        placed += stage.size();
        std::vector<std::string> next;
        for (const std::string& id : stage) {
            for (const std::string& dependent : dependents[id]) {
                if (--inDegree[dependent] == 0) {
                    next.push_back(dependent);
                }
            }
        }
        plan.stages.push_back(std::move(stage));
        stage = std::move(next);
    }
    // Ids on a cycle would keep a degree above 0 and never enter a stage, leaving fewer placed
    // than collected. Without targets both are 0 and the plan is empty.
    if (placed != collected.size()) {
        throw PluginError::cycleDetected({"복합 순환 의존성 감지됨"});
    }
    return plan;
}

void DependencyResolver::validateVersionCompatibility(const std::map<std::string, SemVer>& installedPlugins,
                                                      const std::vector<PluginDependencyRequirement>& requirements) const
{
    for (const PluginDependencyRequirement& requirement : requirements) {
        const auto installed = installedPlugins.find(requirement.pluginId);
        if (installed == installedPlugins.end()) {
            throw PluginError::missingDependencies("필수 플러그인 '" + requirement.pluginId + "'가 설치되어 있지 않습니다.");
        }
        if (installed->second.satisfies(requirement.minVersion, requirement.maxVersion)) {
            continue;
        }
        // The bounds appear as declared, the installed version as parsed: 1.2 against a minimum of
        // "1.3" is reported as 1.2.0 and >= 1.3.
        std::string reason = "버전 불일치: 현재 설치된 버전(" + installed->second.description() + ")이 요구 조건(" +
                             requirement.pluginId;
        // A bound given as empty text is still named, with nothing after its operator.
        if (requirement.minVersion) {
            reason += " >= " + *requirement.minVersion;
        }
        if (requirement.maxVersion) {
            reason += " <= " + *requirement.maxVersion;
        }
        reason += ")을 만족하지 않습니다.";
        throw PluginError::executionFailed(requirement.pluginId, std::move(reason));
    }
}
