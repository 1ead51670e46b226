/*
 * Checks the fast state a plug-in reads by default: the JSON object in a file named after its id,
 * inside the state folder. The fixture points that folder into a temporary home through the
 * environment, so a test writes the file there and compares it with what readFastState returns.
 * Missing files, broken JSON and JSON that is no object give nullopt instead of an error.
 */
#include "PluginKit/AppPlugin.h"

#include "PluginTestSupport.h"

#include "TempHome.h"

#include <gtest/gtest.h>

using namespace PluginKit;
using PluginKitTests::MinimalPlugin;

namespace {

class AppPluginTest : public ::testing::Test {
protected:
    AppPluginTest() { home.setEnv("TARKO_APP_STATE_DIRECTORY", home.file("state")); }

    TestSupport::TempHome home;
    const PluginExecutionContext context{"t", "r"};
};

}  // namespace

TEST_F(AppPluginTest, DefaultsHaveNoDependenciesAndReadTheStateMirrorFile)
{
    const MinimalPlugin plugin("hub");
    EXPECT_TRUE(plugin.dependencies().empty());

    const std::pair<std::optional<std::string>, std::optional<PluginValueMap>> cases[] = {
        {std::nullopt, std::nullopt},
        {"[1,2]", std::nullopt},
        {"null", std::nullopt},
        {"\"text\"", std::nullopt},
        {"{broken", std::nullopt},
        {"{}", PluginValueMap{}},
        {R"({"app":"hub","updatedAt":1,"state":{"ok":true}})",
         PluginValueMap{{"app", "hub"}, {"updatedAt", 1}, {"state", {{"ok", true}}}}},
    };
    for (const auto& [contents, expected] : cases) {
        SCOPED_TRACE(contents.value_or("<no file>"));
        // Each case starts without the file. Before the first one there is nothing to remove; the
        // call then fails and its result is ignored.
        std::remove(home.file("state/hub.json").c_str());
        if (contents) {
            TestSupport::writeTestFile(home.file("state/hub.json"), *contents);
        }
        EXPECT_EQ(plugin.readFastState(context), expected);
    }
}

TEST_F(AppPluginTest, AnIdWithFoldersNamesAFileInsideTheStateFolder)
{
    TestSupport::writeTestFile(home.file("escape.json"), R"({"secret":true})");
    TestSupport::writeTestFile(home.file("state/tool.json"), R"({"inside":true})");

    // Only the last part of the id counts: "../escape" looks for state/escape.json, which does not
    // exist, so the file one level up stays unread.
    EXPECT_EQ(MinimalPlugin("../escape").readFastState(context), std::nullopt);
    EXPECT_EQ(MinimalPlugin(home.file("escape")).readFastState(context), std::nullopt);
    EXPECT_EQ(MinimalPlugin("/usr/local/bin/tool").readFastState(context), (PluginValueMap{{"inside", true}}));
    EXPECT_EQ(AppPlugin::readDefaultFastState("tool"), (PluginValueMap{{"inside", true}}));
}
