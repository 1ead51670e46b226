/*
 * Checks how the state root is chosen: a non-empty variable first, then a test-run marker, then
 * the tenant in the context file, then the home folder itself. The fixture supplies a temporary
 * home and temporary folder, and tests rewrite the context file between calls to show that it is
 * read again each time. The host variants follow the same order but skip the tenant. Most tests
 * pass the environment as a map; the one for root() changes the process environment instead.
 */
#include "StateRootKit/StateRoot.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using namespace StateRootKit;
using PlatformKit::EnvironmentMap;

namespace {

// A temporary home with its own temporary folder, so that the test-run branch of the
// state root lands somewhere this test can name.
class StateRootTest : public ::testing::Test {
protected:
    // The folder is created before TMPDIR names it, so a test run resolves to
    // tmp/tarko-app-state-root-tests inside this home.
    StateRootTest()
    {
        std::filesystem::create_directories(m_home.file("tmp"));
        m_home.setEnv("TMPDIR", m_home.file("tmp"));
    }

    [[nodiscard]] std::string home() const { return m_home.path(); }
    [[nodiscard]] std::string at(const std::string& relative) const { return m_home.file(relative); }

    // Puts the context file into a known state. The old file goes first, so nullopt leaves no file
    // at all, while an empty string leaves an empty one; both cases are tested. Removing a file
    // that does not exist is not an error.
    void writeContext(const std::optional<std::string>& contents) const
    {
        const std::string contextPath = at(".halcyra/current-context.json");
        std::filesystem::remove(contextPath);
        if (contents) {
            TestSupport::writeTestFile(contextPath, *contents);
        }
    }

    // The framework builds a new fixture object for each test, so no context file carries over
    // from one test to the next.
    TestSupport::TempHome m_home;
};

}  // namespace

TEST_F(StateRootTest, ResolvesByVariableThenTestRunThenTenantThenHome)
{
    struct Case {
        std::string name;
        EnvironmentMap env;
        std::optional<std::string> context;
        std::string expectedRoot;  // relative to home; a leading "/" means absolute
        std::optional<std::string> expectedTenant;
        std::string expectedHostRoot;
    };
    const std::string testRoot = "tmp/tarko-app-state-root-tests";
    const std::string acme = R"({"tenantID":"tenant:acme","other":true})";
    // Expected roots are relative to home. Tenant acme gives .tenants/acme with or without the
    // "tenant:" prefix, yet the reported ID keeps the prefix if the file had it. Names that could
    // leave the tenants folder, such as "..", or anything with a slash or NUL, count as no tenant,
    // so the root falls back to home. Dots inside a name, as in a..b, are allowed.
    const std::vector<Case> cases = {
        {"nothing set", {}, std::nullopt, "", std::nullopt, ""},
        {"variable standardized", {{"TARKO_APP_STATE_ROOT", at("x/./y//")}}, acme, "x/y", "tenant:acme", "x/y"},
        {"variable with tilde", {{"TARKO_APP_STATE_ROOT", "~/state"}}, std::nullopt, "state", std::nullopt, "state"},
        {"variable of one blank counts", {{"TARKO_APP_STATE_ROOT", " "}}, std::nullopt, "/ ", std::nullopt, "/ "},
        {"empty variable is ignored", {{"TARKO_APP_STATE_ROOT", ""}}, acme, ".tenants/acme", "tenant:acme", ""},
        {"empty variable during a test run", {{"TARKO_APP_STATE_ROOT", ""}, {"DORVALE_TEST_RUN", "1"}}, acme, testRoot, "tenant:acme", testRoot},
        {"variable wins over a test run", {{"TARKO_APP_STATE_ROOT", at("r")}, {"XCTestBundlePath", ""}}, std::nullopt, "r", std::nullopt, "r"},
        {"empty XCTestBundlePath marks a test run", {{"XCTestBundlePath", ""}}, acme, testRoot, "tenant:acme", testRoot},
        {"unrelated variable is no marker", {{"GTEST_OUTPUT", "xml"}}, std::nullopt, "", std::nullopt, ""},
        {"prefixed tenant", {}, acme, ".tenants/acme", "tenant:acme", ""},
        {"tenant without prefix", {}, R"({"tenantID":"acme"})", ".tenants/acme", "acme", ""},
        {"prefix only", {}, R"({"tenantID":"tenant:"})", "", std::nullopt, ""},
        {"empty tenant", {}, R"({"tenantID":""})", "", std::nullopt, ""},
        {"numeric tenant", {}, R"({"tenantID":42})", "", std::nullopt, ""},
        {"no tenantID", {}, R"({"tenant":"acme"})", "", std::nullopt, ""},
        {"array document", {}, R"(["acme"])", "", std::nullopt, ""},
        {"empty file", {}, "", "", std::nullopt, ""},
        {"not JSON", {}, "tenant:acme", "", std::nullopt, ""},
        {"parent-folder tenant", {}, R"({"tenantID":"tenant:.."})", "", std::nullopt, ""},
        {"dot tenant", {}, R"({"tenantID":"."})", "", std::nullopt, ""},
        {"tenant escaping home", {}, R"({"tenantID":"tenant:../../etc"})", "", std::nullopt, ""},
        {"tenant with a slash", {}, R"({"tenantID":"acme/sub"})", "", std::nullopt, ""},
        {"tenant with a NUL", {}, R"({"tenantID":"acme\u0000x"})", "", std::nullopt, ""},
        {"tenant with dots inside", {}, R"({"tenantID":"tenant:a..b"})", ".tenants/a..b", "tenant:a..b", ""},
    };
    // Turns an expectation into the string to compare. An empty one is home and "x/y" is joined to
    // home, while a leading slash is dropped and the rest taken as it stands: "/ " becomes a
    // single blank, the value resolve returns for a variable of one blank.
    const auto expand = [this](const std::string& relative) {
        if (relative.starts_with('/')) {
            return relative.substr(1);
        }
        return relative.empty() ? home() : at(relative);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeContext(c.context);
        EXPECT_EQ(resolve(c.env, home()), expand(c.expectedRoot));
        // The tenant is read from the file alone, so it is reported even where the variable or a
        // test run decides the root.
        EXPECT_EQ(currentTenantID(home()), c.expectedTenant);
        EXPECT_EQ(resolveHost(c.env, home()), expand(c.expectedHostRoot));
    }
}

TEST_F(StateRootTest, RecognisesATestRunByMarkerPresenceAlone)
{
    for (const auto& marker : testRunMarkers) {
        SCOPED_TRACE(marker);
        // An empty value marks a test run just as "0" does; only the name is looked up.
        EXPECT_TRUE(isRunningUnderTest({{std::string(marker), ""}}));
        EXPECT_TRUE(isRunningUnderTest({{"PATH", "/bin"}, {std::string(marker), "0"}}));
    }
    EXPECT_FALSE(isRunningUnderTest({}));
    // Names must match exactly: neither other letter case nor a trailing underscore makes a
    // marker.
    EXPECT_FALSE(isRunningUnderTest({{"GTEST_OUTPUT", "xml"}, {"xctestbundlepath", "x"}, {"DORVALE_TEST_RUN_", "1"}}));
}

TEST_F(StateRootTest, FollowsATenantSwitchAtTheNextCall)
{
    writeContext(R"({"tenantID":"tenant:acme"})");
    EXPECT_EQ(path("a/b/", {}, home()), at(".tenants/acme/a/b"));
    writeContext(R"({"tenantID":"tenant:beta"})");
    EXPECT_EQ(path("a/b/", {}, home()), at(".tenants/beta/a/b"));
    // The host path leaves out the tenant still set above, and a leading slash does not make the
    // argument absolute: "/a" lands in home as "a".
    EXPECT_EQ(hostPath("/a", {}, home()), at("a"));
}

TEST_F(StateRootTest, RootUsesTheProcessEnvironmentAndHome)
{
    // The process running this test may itself carry the variable or a marker, and either would
    // hide the tenant expected first.
    m_home.setEnv("TARKO_APP_STATE_ROOT", std::nullopt);
    for (const auto& marker : testRunMarkers) {
        m_home.setEnv(std::string(marker), std::nullopt);
    }
    writeContext(R"({"tenantID":"tenant:acme"})");
    EXPECT_EQ(root(), at(".tenants/acme"));
    // From here each step adds a stronger source without removing the weaker one: the marker beats
    // the tenant, then the variable beats the marker.
    m_home.setEnv("DORVALE_TEST_RUN", "1");
    EXPECT_EQ(root(), at("tmp/tarko-app-state-root-tests"));
    m_home.setEnv("TARKO_APP_STATE_ROOT", at("declared"));
    EXPECT_EQ(root(), at("declared"));
}

TEST_F(StateRootTest, TellsARoomSandboxFromTheRawVariable)
{
    const std::vector<std::pair<EnvironmentMap, bool>> cases = {
        {{}, false},
        {{{"SANDBOX_ROOM_ID", ""}}, true},
        {{{"TARKO_APP_STATE_ROOT", "/work/.sandboxes/room-7/state"}}, true},
        {{{"TARKO_APP_STATE_ROOT", "/tmp/room-3"}}, true},
        // The raw value counts, not the standardized root.
        {{{"TARKO_APP_STATE_ROOT", "/tmp//room-3"}}, false},
        {{{"TARKO_APP_STATE_ROOT", "/tmp/./room-3"}}, false},
        {{{"TARKO_APP_STATE_ROOT", "/work/.sandboxes/roomy"}}, false},
    };
    for (const auto& [env, expected] : cases) {
        // Each non-empty map has one entry, so its value names the case. The empty map needs its
        // own label because its begin() must not be dereferenced.
        SCOPED_TRACE(env.empty() ? std::string("empty") : env.begin()->second);
        EXPECT_EQ(isInsideRoomSandbox(env), expected);
    }

    // A tenant root whose path looks like a room is never tested.
    writeContext(R"({"tenantID":"room-1"})");
    EXPECT_FALSE(isInsideRoomSandbox({}));
}

TEST_F(StateRootTest, FindsTheTenantsFolderAndTenantRoots)
{
    writeContext(std::nullopt);
    EXPECT_EQ(tenantsRoot({}, home()), at(".tenants"));

    writeContext(R"({"tenantID":"tenant:acme"})");
    // The state root is now .tenants/acme, but the tenants folder stays the one above it and is
    // not nested inside the tenant.
    EXPECT_EQ(tenantsRoot({}, home()), at(".tenants"));
    EXPECT_EQ(tenantStateRoot("tenant:beta", {}, home()), at(".tenants/beta"));
    EXPECT_EQ(tenantStateRoot("gamma", {}, home()), at(".tenants/gamma"));

    // With two .tenants parts in the path the last one counts, so the result is not the outer
    // folder in home.
    const EnvironmentMap nested = {{"TARKO_APP_STATE_ROOT", at(".tenants/acme/.tenants/x")}};
    EXPECT_EQ(tenantsRoot(nested, home()), at(".tenants/acme/.tenants"));

    // A relative root is taken from the working directory, not from home. It has no .tenants part,
    // so one is appended.
    const EnvironmentMap relative = {{"TARKO_APP_STATE_ROOT", "rel/state"}};
    EXPECT_EQ(tenantsRoot(relative, home()), (std::filesystem::current_path() / "rel/state/.tenants").string());
}
