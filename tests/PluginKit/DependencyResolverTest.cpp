/*
 * Checks how plug-in runs are put in order and how installed versions are held against
 * requirements. resolveExecutionPlan follows the dependency map from the targets and groups the
 * ids it reaches into stages, where an id comes after everything it needs and the ids of one stage
 * are sorted. A cycle, a missing plug-in or an unfit version is thrown as a PluginError, which
 * errorOf catches so that it can be compared by value.
 */
#include "PluginKit/DependencyResolver.h"

#include "PluginKit/PluginError.h"

#include "PluginTestSupport.h"

#include <gtest/gtest.h>

using namespace PluginKit;
using PluginKitTests::errorOf;

namespace {

using Stages = std::vector<std::vector<std::string>>;


}  // namespace

TEST(DependencyResolverTest, LaysTargetsAndTheirNeedsOutInStages)
{
    struct Case {
        std::string name;
        std::vector<std::string> targets;
        DependencyResolver::DependencyMap map;
        Stages stages;
    };
    // In "chain", C needs nothing and opens the plan, B follows it, and A waits for B although it
    // also needs C directly. An id the map does not know, like D, is a leaf and stands in the
    // first stage. Ids named twice appear once, and map entries no target leads to stay out of the
    // plan.
    const Case cases[] = {
        {"chain", {"A"}, {{"A", {"B", "C"}}, {"B", {"C"}}}, {{"C"}, {"B"}, {"A"}}},
        {"siblings sorted", {"A"}, {{"A", {"C", "B"}}}, {{"B", "C"}, {"A"}}},
        {"unknown leaf", {"A"}, {{"A", {"D", "B"}}, {"B", {}}}, {{"B", "D"}, {"A"}}},
        {"targets twice", {"A", "A"}, {{"A", {"B"}}}, {{"B"}, {"A"}}},
        {"target is a dependency", {"B", "A"}, {{"A", {"B"}}}, {{"B"}, {"A"}}},
        {"dependency listed twice", {"A"}, {{"A", {"B", "B"}}}, {{"B"}, {"A"}}},
        {"diamond", {"top"}, {{"top", {"l", "r"}}, {"l", {"base"}}, {"r", {"base"}}}, {{"base"}, {"l", "r"}, {"top"}}},
        {"independent targets", {"z", "a"}, {}, {{"a", "z"}}},
        {"unrelated map entries", {"a"}, {{"b", {"c"}}}, {{"a"}}},
        {"no targets", {}, {{"a", {"b"}}}, {}},
    };
    const DependencyResolver resolver;
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        const DependencyResolver::ExecutionPlan plan = resolver.resolveExecutionPlan(item.targets, item.map);
        EXPECT_EQ(plan.stages, item.stages);
        // The sequential order is the stages joined one after the other, so a run without parallel
        // work still meets each need first.
        std::vector<std::string> flattened;
        for (const auto& stage : item.stages) {
            flattened.insert(flattened.end(), stage.begin(), stage.end());
        }
        EXPECT_EQ(plan.sequentialOrder(), flattened);
    }
}

TEST(DependencyResolverTest, RejectsCyclesWithTheirPath)
{
    struct Case {
        std::vector<std::string> targets;
        DependencyResolver::DependencyMap map;
        std::vector<std::string> path;
    };
    // The path starts at the target, even when that is not part of the cycle, and ends with the id
    // met for the second time: from x it reads x, y, z, y. A plug-in that needs itself is the
    // shortest cycle, s, s.
    const Case cases[] = {
        {{"a"}, {{"a", {"b"}}, {"b", {"a"}}}, {"a", "b", "a"}},
        {{"s"}, {{"s", {"s"}}}, {"s", "s"}},
        {{"x"}, {{"x", {"y"}}, {"y", {"z"}}, {"z", {"y"}}}, {"x", "y", "z", "y"}},
        // The second target walks back into the first one's collected ids.
        {{"ok", "loop"}, {{"ok", {"m"}}, {"loop", {"m"}}, {"m", {"loop"}}}, {"ok", "m", "loop", "m"}},
    };
    const DependencyResolver resolver;
    for (const Case& item : cases) {
        SCOPED_TRACE(item.targets.front());
        EXPECT_EQ(errorOf([&] { (void)resolver.resolveExecutionPlan(item.targets, item.map); }),
                  PluginError::cycleDetected(item.path));
    }
}

TEST(DependencyResolverTest, ChecksInstalledVersionsAgainstRequirements)
{
    const std::map<std::string, SemVer> installed{{"vault", SemVer::parse("1.1.9")}, {"hub", SemVer::parse("2.0.0-rc")}};
    struct Case {
        std::vector<PluginDependencyRequirement> requirements;
        std::optional<PluginError> error;
    };
    // A requirement holds an id, a lowest and a highest version. A bound of nullopt is not checked
    // and is left out of the message too. 1.1.9 lies between 1.1.0 and 1.2.0 but falls short of a
    // lowest 1.2.0. In the last case the missing store is reported and not hub, which follows it
    // in the list and would fail against 3.
    const Case cases[] = {
        {{}, std::nullopt},
        {{{"vault", "1.1.0", "1.2.0"}}, std::nullopt},
        {{{"vault", std::nullopt, std::nullopt}}, std::nullopt},
        {{{"vault", "1.2.0", std::nullopt}},
         PluginError::executionFailed("vault", "버전 불일치: 현재 설치된 버전(1.1.9)이 요구 조건(vault >= 1.2.0)을 만족하지 않습니다.")},
        {{{"vault", "1.2.0", ""}},
         PluginError::executionFailed("vault", "버전 불일치: 현재 설치된 버전(1.1.9)이 요구 조건(vault >= 1.2.0 <= )을 만족하지 않습니다.")},
        {{{"hub", "", "1.9"}},
         PluginError::executionFailed("hub", "버전 불일치: 현재 설치된 버전(2.0.0-rc)이 요구 조건(hub >=  <= 1.9)을 만족하지 않습니다.")},
        {{{"vault", "1.0", std::nullopt}, {"store", std::nullopt, std::nullopt}, {"hub", "3", std::nullopt}},
         PluginError::missingDependencies("필수 플러그인 'store'가 설치되어 있지 않습니다.")},
    };
    const DependencyResolver resolver;
    for (const Case& item : cases) {
        SCOPED_TRACE(item.error ? item.error->what() : "passes");
        // errorOf yields nullopt when nothing is thrown, which is what the passing cases expect.
        EXPECT_EQ(errorOf([&] { resolver.validateVersionCompatibility(installed, item.requirements); }), item.error);
    }
    // The lower bound is inclusive: a version equal to it is enough.
    EXPECT_EQ(SemVer::parse("1.2.0").satisfies("1.2.0", std::nullopt), true);
}
