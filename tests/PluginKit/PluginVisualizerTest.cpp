/*
 * Checks how a hand-built execution plan is drawn, as a Mermaid graph and as a text tree, and what
 * a fleet simulation counts over a dependency map. The drawing tests compare whole strings, so
 * spacing, order and the missing final newline are all part of the contract. The simulation tests
 * hand over only a map; the runner works out the plan of an app itself and returns counts, cycles
 * and a few sample plans.
 */
#include "PluginKit/FleetSimulationRunner.h"
#include "PluginKit/PluginVisualizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace PluginKit;
using Plan = DependencyResolver::ExecutionPlan;

namespace {

// "c<n>", appended rather than prefixed: g++ 12 takes a temporary prefixed with a literal
// for an overlapping copy (-Wrestrict) at -O2.
std::string appName(int number)
{
    std::string name = "c";
    name += std::to_string(number);
    return name;
}

}  // namespace

TEST(PluginVisualizerTest, RendersMermaidStagesAndSortedEdges)
{
    // The map has an edge from b to a, but neither app is in the plan, so the frame stays empty.
    EXPECT_EQ(PluginVisualizer::toMermaid(Plan{}, {{"a", {"b"}}}), "```mermaid\ngraph TD\n```");

    // An edge points from the dependency to the app that needs it. Edges are ordered by the
    // dependent app and then by the dependency, not as listed: web names core first, yet "api -->
    // web" precedes "core --> web". Apps outside the plan, here ghost and zzz, get no edge.
    const Plan chain{{{"core"}, {"api"}, {"web"}}};
    const DependencyResolver::DependencyMap map{{"web", {"core", "api", "ghost"}}, {"api", {"core"}}, {"zzz", {"core"}}};
    EXPECT_EQ(PluginVisualizer::toMermaid(chain, map),
              "```mermaid\n"
              "graph TD\n"
              "    subgraph S1 [\"Stage 1\"]\n"
              "        core[\"core\"]\n"
              "    end\n"
              "    subgraph S2 [\"Stage 2\"]\n"
              "        api[\"api\"]\n"
              "    end\n"
              "    subgraph S3 [\"Stage 3\"]\n"
              "        web[\"web\"]\n"
              "    end\n"
              "    core --> api\n"
              "    api --> web\n"
              "    core --> web\n"
              "```");

    // Two apps in one stage add the parallel mark to its title. A dependency listed twice is drawn
    // twice, so edges are not made unique.
    const Plan pair{{{"api", "web"}}};
    EXPECT_EQ(PluginVisualizer::toMermaid(pair, {{"web", {"api", "api"}}}),
              "```mermaid\n"
              "graph TD\n"
              "    subgraph S1 [\"Stage 1 (병렬 실행)\"]\n"
              "        api[\"api\"]\n"
              "        web[\"web\"]\n"
              "    end\n"
              "    api --> web\n"
              "    api --> web\n"
              "```");
}

TEST(PluginVisualizerTest, RendersTheStageTree)
{
    EXPECT_EQ(PluginVisualizer::toAscii(Plan{}, "web"), "Target: web");
    EXPECT_EQ(PluginVisualizer::toAscii(Plan{{{"core"}}}, "core"), "Target: core\n└── [Stage 1: Sequential]\n    └── core");
    // A stage that is followed by another carries the vertical bar down past its apps; below the
    // last stage the apps are indented with spaces only.
    EXPECT_EQ(PluginVisualizer::toAscii(Plan{{{"core"}, {"api", "web"}}}, "web"),
              "Target: web\n"
              "├── [Stage 1: Sequential]\n"
              "│   └── core\n"
              "└── [Stage 2: Concurrent]\n"
              "    ├── api\n"
              "    └── web");
}

TEST(FleetSimulationRunnerTest, EmptyMapAndCycles)
{
    const auto empty = FleetSimulationRunner().simulateFleet({});
    EXPECT_EQ(empty.totalApps, 0);
    EXPECT_EQ(empty.appsWithDependencies + empty.independentApps + empty.totalDependencyLinks + empty.maxPipelineDepth,
              0);
    EXPECT_TRUE(empty.detectedCycles.empty());
    EXPECT_TRUE(empty.sampleComplexPlans.empty());

    // One loop of two apps is reported twice, once from each app, with that app at the front. No
    // plan comes out of either, so the depth stays 0 and there are no samples.
    const auto cycle = FleetSimulationRunner().simulateFleet({{"a", {"b"}}, {"b", {"a"}}});
    EXPECT_EQ(cycle.totalApps, 2);
    EXPECT_EQ(cycle.appsWithDependencies, 2);
    EXPECT_EQ(cycle.independentApps, 0);
    EXPECT_EQ(cycle.totalDependencyLinks, 2);
    ASSERT_EQ(cycle.detectedCycles.size(), 2u);
    EXPECT_EQ(cycle.detectedCycles[0].front(), "a");  // visited in key order
    EXPECT_EQ(cycle.detectedCycles[1].front(), "b");
    EXPECT_EQ(cycle.maxPipelineDepth, 0);
    EXPECT_TRUE(cycle.sampleComplexPlans.empty());
}

TEST(FleetSimulationRunnerTest, CountsLinksAndKeepsTheFirstFiveComplexPlans)
{
    // Links are counted as listed: naming base twice gives 2 links, although the pipeline is only
    // two stages deep.
    DependencyResolver::DependencyMap map{{"base", {}}, {"twice", {"base", "base"}}};
    const auto repeated = FleetSimulationRunner().simulateFleet(map);
    EXPECT_EQ(repeated.totalDependencyLinks, 2);
    EXPECT_EQ(repeated.independentApps, 1);
    ASSERT_EQ(repeated.sampleComplexPlans.size(), 1u);
    EXPECT_EQ(repeated.sampleComplexPlans[0].first, "twice");
    EXPECT_EQ(repeated.maxPipelineDepth, 2);

    // Seven apps each three stages deep: c1 … c7 on mid on base.
    map = {{"base", {}}, {"mid", {"base"}}};
    // Single digits keep the text order of the keys equal to the number order; a "c10" would sort
    // before "c2" and upset the comparison below. "mid" sorts after c7, so it does not take one of
    // the five places.
    for (int i = 1; i <= 7; ++i) {
        map[appName(i)] = {"mid"};
    }
    const auto report = FleetSimulationRunner().simulateFleet(map);
    ASSERT_EQ(report.sampleComplexPlans.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(report.sampleComplexPlans[i].first, appName(static_cast<int>(i) + 1));
        EXPECT_EQ(report.sampleComplexPlans[i].second.stages.size(), 3u);
    }
    EXPECT_EQ(report.maxPipelineDepth, 3);
    // Nine apps are base, mid and the seven numbered ones; only base has no dependencies, which
    // leaves eight.
    EXPECT_EQ(report.totalApps, 9);
    EXPECT_EQ(report.appsWithDependencies, 8);
}
