/*
 * Checks the registry that files plug-ins by id and runs their actions. An action can be run by
 * its name alone, which searches the actions the plug-ins list, or by plug-in id and action, which
 * leaves the decision to that plug-in. The plan for a plug-in is worked out from the dependencies
 * the registered ones declare. Most tests fill a registry of their own with TestPlugin, whose
 * default answer repeats its id, action and arguments; the last one looks at the registry shared
 * by the process.
 */
#include "PluginKit/PluginRegistry.h"

#include "PluginKit/PluginError.h"

#include "PluginTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace PluginKit;
using PluginKitTests::errorOf;
using PluginKitTests::TestPlugin;

namespace {

const PluginExecutionContext context{"host", std::nullopt};


// Sorted, so that the comparisons do not depend on the order in which allPlugins lists them.
std::vector<std::string> ids(const std::vector<std::shared_ptr<AppPlugin>>& plugins)
{
    std::vector<std::string> result;
    for (const auto& plugin : plugins) {
        result.push_back(plugin->id());
    }
    std::sort(result.begin(), result.end());
    return result;
}

}  // namespace

TEST(PluginRegistryTest, AnEmptyRegistryFindsNothing)
{
    PluginRegistry registry;
    // A search by action name has no plug-in to blame, so the error says "unknown" in place of an
    // id. With an id given, the missing plug-in is the error instead.
    EXPECT_EQ(errorOf([&] { (void)registry.execute("consult.open", {}, context); }),
              PluginError::actionNotFound("consult.open", "unknown"));
    EXPECT_EQ(errorOf([&] { (void)registry.execute("hub", "open", {}, context); }), PluginError::pluginNotFound("hub"));
    EXPECT_EQ(errorOf([&] { (void)registry.plan("hub"); }), PluginError::pluginNotFound("hub"));
    EXPECT_TRUE(registry.allPlugins().empty());
    EXPECT_EQ(registry.get("hub"), nullptr);
}

TEST(PluginRegistryTest, FilesPluginsByIdReplacingTheEarlierOne)
{
    PluginRegistry registry;
    registry.registerPlugin(std::make_shared<TestPlugin>("hub", std::vector<std::string>{"old"}));
    registry.registerPlugin(std::make_shared<TestPlugin>("vault", std::vector<std::string>{"fetch"}));
    // The same id again: the new plug-in takes the place of the old one, so two remain and only
    // the action "new" is left for "hub".
    registry.registerPlugin(std::make_shared<TestPlugin>("hub", std::vector<std::string>{"new"}));
    EXPECT_EQ(ids(registry.allPlugins()), (std::vector<std::string>{"hub", "vault"}));
    EXPECT_EQ(registry.get("hub")->actions(), std::vector<std::string>{"new"});

    // Removing an id that was not registered does nothing and raises no error.
    registry.unregister("never-registered");
    EXPECT_EQ(registry.allPlugins().size(), 2U);
    registry.unregister("vault");
    EXPECT_EQ(ids(registry.allPlugins()), std::vector<std::string>{"hub"});
}

TEST(PluginRegistryTest, RunsActionsByNameOrById)
{
    PluginRegistry registry;
    registry.registerPlugin(std::make_shared<TestPlugin>("hub", std::vector<std::string>{"open", "status"}));
    registry.registerPlugin(std::make_shared<TestPlugin>("silent", std::vector<std::string>{}));
    registry.registerPlugin(std::make_shared<TestPlugin>(
        "failing", std::vector<std::string>{"explode"}, std::vector<std::string>{},
        [](const std::string&, const std::vector<std::string>&) -> PluginValueMap {
            throw PluginError::executionFailed("failing", "boom");
        }));

    // The braces around "--json" make a JSON array of one item. For the call without arguments
    // below, the empty array is spelled out because empty braces would make a null.
    EXPECT_EQ(registry.execute("status", {"--json"}, context),
              (PluginValueMap{{"plugin", "hub"}, {"action", "status"}, {"argv", {"--json"}}}));
    // Action names are compared with their case: "Status" does not find "status".
    EXPECT_EQ(errorOf([&] { (void)registry.execute("Status", {}, context); }),
              PluginError::actionNotFound("Status", "unknown"));
    // By id the plug-in decides about the action, even one it does not list.
    EXPECT_EQ(registry.execute("silent", "anything", {}, context),
              (PluginValueMap{{"plugin", "silent"}, {"action", "anything"}, {"argv", nlohmann::json::array()}}));
    // The same action that just ran by id is not found by name, since "silent" lists no actions to
    // search.
    EXPECT_EQ(errorOf([&] { (void)registry.execute("anything", {}, context); }),
              PluginError::actionNotFound("anything", "unknown"));
    // An error thrown by the plug-in reaches the caller unchanged.
    EXPECT_EQ(errorOf([&] { (void)registry.execute("explode", {}, context); }),
              PluginError::executionFailed("failing", "boom"));
}

TEST(PluginRegistryTest, PluginsRunOutsideTheRegistryLock)
{
    PluginRegistry registry;
    registry.registerPlugin(std::make_shared<TestPlugin>(
        "reentrant", std::vector<std::string>{"look"}, std::vector<std::string>{},
        [&registry](const std::string&, const std::vector<std::string>&) {
            // Calls back into the registry that is running this plug-in; with its lock still held,
            // the call could not get through. It also drops the registry's own pointer to the
            // plug-in, so the running call needs a shared pointer of its own to keep the plug-in
            // alive until it returns.
            registry.unregister("reentrant");
            return PluginValueMap{{"left", registry.allPlugins().size()}};
        }));
    EXPECT_EQ(registry.execute("look", {}, context), (PluginValueMap{{"left", 0}}));
}

TEST(PluginRegistryTest, PlansARegisteredPluginWithItsDependencies)
{
    PluginRegistry registry;
    registry.registerPlugin(std::make_shared<TestPlugin>("a", std::vector<std::string>{}, std::vector<std::string>{"b", "c"}));
    registry.registerPlugin(std::make_shared<TestPlugin>("b", std::vector<std::string>{}, std::vector<std::string>{"c", "d"}));
    registry.registerPlugin(std::make_shared<TestPlugin>("c", std::vector<std::string>{}));
    // x and y need each other. The plans for a and c do not reach them and so are not disturbed by
    // the cycle.
    registry.registerPlugin(std::make_shared<TestPlugin>("x", std::vector<std::string>{}, std::vector<std::string>{"y"}));
    registry.registerPlugin(std::make_shared<TestPlugin>("y", std::vector<std::string>{}, std::vector<std::string>{"x"}));

    // d is not registered: a leaf like any other.
    EXPECT_EQ(registry.plan("a").stages, (std::vector<std::vector<std::string>>{{"c", "d"}, {"b"}, {"a"}}));
    // Planning covers only what the plug-in needs, not the plug-ins that need it. For a above, c
    // and d come first, b needs both, and a waits for b.
    EXPECT_EQ(registry.plan("c").stages, (std::vector<std::vector<std::string>>{{"c"}}));
    EXPECT_EQ(errorOf([&] { (void)registry.plan("x"); }), PluginError::cycleDetected({"x", "y", "x"}));
    // An unregistered id is accepted as a dependency but not as the plug-in to plan for.
    EXPECT_EQ(errorOf([&] { (void)registry.plan("d"); }), PluginError::pluginNotFound("d"));
}

TEST(PluginRegistryTest, TheSharedRegistryIsOneForTheProcess)
{
    EXPECT_EQ(&PluginRegistry::shared(), &PluginRegistry::shared());
    // These two lookups need the shared registry to hold neither "hub" nor a plug-in listing
    // "consult.open". A test in the same process that registers one there must remove it again.
    EXPECT_EQ(errorOf([] { (void)PluginRegistry::executeShared("consult.open", {}, context); }),
              PluginError::actionNotFound("consult.open", "unknown"));
    EXPECT_EQ(errorOf([] { (void)PluginRegistry::executeShared("hub", "open", {}, context); }),
              PluginError::pluginNotFound("hub"));
}
