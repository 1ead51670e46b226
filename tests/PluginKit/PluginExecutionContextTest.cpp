/*
 * Checks where the tenant of a plug-in run comes from and how the context reaches a child's
 * environment. current() takes the tenant from a JSON file in the home folder and falls back to
 * "host"; makeEnvironment lays tenant and room over the variables it is given and returns the
 * result.
 */
#include "PluginKit/PluginExecutionContext.h"

#include "TempHome.h"

#include <gtest/gtest.h>

using namespace PluginKit;

TEST(PluginExecutionContextTest, CurrentIsTheActiveTenantOrHost)
{
    TestSupport::TempHome home;
    const std::string contextFile = home.file(".halcyra/current-context.json");
    // A tenantID that is not a string, like 7, and a file that does not parse count the same as no
    // file: no error is raised.
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {std::nullopt, "host"},
        {R"({"tenantID":"acme"})", "acme"},
        {R"({"tenantID":""})", "host"},
        {R"({"tenantID":7})", "host"},
        {"{broken", "host"},
    };
    for (const auto& [contents, tenant] : cases) {
        SCOPED_TRACE(contents.value_or("<no file>"));
        std::remove(contextFile.c_str());
        if (contents) {
            TestSupport::writeTestFile(contextFile, *contents);
        }
        const PluginExecutionContext context = PluginExecutionContext::current();
        EXPECT_EQ(context.tenantId, tenant);
        // The room stays unset whatever the file holds.
        EXPECT_EQ(context.roomId, std::nullopt);
    }
}

TEST(PluginExecutionContextTest, MakeEnvironmentSetsTenantAndRoomOnly)
{
    const PlatformKit::EnvironmentMap inherited{{"PATH", "/bin"}, {"TENANT_ID", "old"}, {"ROOM_ID", "old-room"}};
    // A context without a room does not remove an inherited ROOM_ID, so "old-room" survives while
    // the tenant is replaced.
    EXPECT_EQ((PluginExecutionContext{"t", std::nullopt}.makeEnvironment(inherited)),
              (PlatformKit::EnvironmentMap{{"PATH", "/bin"}, {"TENANT_ID", "t"}, {"ROOM_ID", "old-room"}}));
    EXPECT_EQ((PluginExecutionContext{"t", "r"}.makeEnvironment(inherited)),
              (PlatformKit::EnvironmentMap{{"PATH", "/bin"}, {"TENANT_ID", "t"}, {"ROOM_ID", "r"}}));
    EXPECT_EQ((PluginExecutionContext{"host", std::nullopt}.makeEnvironment({})),
              (PlatformKit::EnvironmentMap{{"TENANT_ID", "host"}}));
}
