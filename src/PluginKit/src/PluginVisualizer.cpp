/*
 * Renders an execution plan as text, either as a fenced Mermaid graph or as a tree of box-drawing
 * characters. Both walk the stages in order, number them from 1 and mark a stage of two or more
 * plug-ins as concurrent. They collect lines first and join them at the end, without a trailing
 * newline.
 */
#include "PluginKit/PluginVisualizer.h"

#include <algorithm>
#include <set>
#include <vector>

using namespace PluginKit;

namespace {

std::string joinLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        text += (index == 0 ? "" : "\n") + lines[index];
    }
    return text;
}

}  // namespace

std::string PluginVisualizer::toMermaid(const DependencyResolver::ExecutionPlan& plan,
                                        const DependencyResolver::DependencyMap& dependencyMap)
{
    std::vector<std::string> lines{"```mermaid", "graph TD"};
    for (std::size_t index = 0; index < plan.stages.size(); ++index) {
        const auto& stage = plan.stages[index];
        const std::string number = std::to_string(index + 1);
        const std::string label = "Stage " + number + (stage.size() >= 2 ? " (병렬 실행)" : "");
        lines.push_back("    subgraph S" + number + " [\"" + label + "\"]");
        for (const std::string& id : stage) {
            lines.push_back("        " + id + "[\"" + id + "\"]");
        }
        lines.push_back("    end");
    }
    const std::vector<std::string> order = plan.sequentialOrder();
    // The dependency map may cover more apps than the plan, so an edge is drawn only when both its
    // ends are in the plan.
    const std::set<std::string> inPlan(order.begin(), order.end());
    for (const auto& [app, dependencies] : dependencyMap) {  // the map is ordered by key
        // Sorts a copy so the output does not depend on the order in which dependencies were
        // declared: for app b with c and a, "a --> b" comes before "c --> b".
        std::vector<std::string> sorted = dependencies;
        std::sort(sorted.begin(), sorted.end());
        for (const std::string& dependency : sorted) {
            if (inPlan.contains(dependency) && inPlan.contains(app)) {
                // The arrow points from the dependency to the app that needs it, in the direction
                // of execution.
                lines.push_back("    " + dependency + " --> " + app);
            }
        }
    }
    lines.push_back("```");
    return joinLines(lines);
}

std::string PluginVisualizer::toAscii(const DependencyResolver::ExecutionPlan& plan, const std::string& targetId)
{
    std::vector<std::string> lines{"Target: " + targetId};
    for (std::size_t index = 0; index < plan.stages.size(); ++index) {
        const auto& stage = plan.stages[index];
        const bool lastStage = index + 1 == plan.stages.size();
        lines.push_back(std::string(lastStage ? "└── " : "├── ") + "[Stage " + std::to_string(index + 1) + ": " +
                        (stage.size() >= 2 ? "Concurrent" : "Sequential") + "]");
        // Members of a stage that has another below it carry the vertical bar on; under the last
        // stage it becomes blanks of equal width. Stages {a, b} and {c} give a and b behind a bar,
        // and c behind four spaces.
        const std::string rail = lastStage ? "    " : "│   ";
        for (std::size_t member = 0; member < stage.size(); ++member) {
            lines.push_back(rail + (member + 1 == stage.size() ? "└── " : "├── ") + stage[member]);
        }
    }
    return joinLines(lines);
}
