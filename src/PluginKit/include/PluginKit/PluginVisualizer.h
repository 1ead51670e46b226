#pragma once

#include "PluginKit/DependencyResolver.h"

#include <string>

/// An execution plan as text for people. Ids are written as they are.
namespace PluginKit::PluginVisualizer {

/// A Mermaid flowchart fenced for Markdown: one subgraph per stage ("Stage n", with
/// " (병렬 실행)" for two or more members), then the map's edges whose both ends are in
/// the plan, by app and dependency in ascending order. No final line feed.
[[nodiscard]] std::string toMermaid(const DependencyResolver::ExecutionPlan& plan,
                                    const DependencyResolver::DependencyMap& dependencyMap);

/// "Target: <id>", then a box-drawing tree of the stages ("Sequential" below two members,
/// else "Concurrent") and their members. No final line feed.
[[nodiscard]] std::string toAscii(const DependencyResolver::ExecutionPlan& plan, const std::string& targetId);

}  // namespace PluginKit::PluginVisualizer
