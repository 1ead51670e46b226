/*
 * Pins how host folders are derived from an environment map, an optional home and, failing both,
 * the home of the running process. Variable values are expected back standardized, without dot
 * parts, doubled slashes or a trailing slash. Tests that rely on the process environment put a
 * temporary home in place before the lookup, since the functions read it when called.
 */
#include "StateRootKit/HostPaths.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace StateRootKit;
using PlatformKit::EnvironmentMap;

TEST(HostPathsTest, UserHomeIsTheStandardizedVariableOrTheFallback)
{
    const TestSupport::TempHome home;
    EXPECT_EQ(HostPaths::userHome({{"HOME", home.file("a/./b/")}}, "/fallback"), home.file("a/b"));
    // An empty HOME counts as unset, and the fallback comes back untouched: its dot part and
    // trailing slash stay.
    EXPECT_EQ(HostPaths::userHome({{"HOME", ""}}, "/fallback/./x/"), "/fallback/./x/");
    EXPECT_EQ(HostPaths::userHome({}, "relative"), "relative");
}

TEST(HostPathsTest, XdgFoldersPreferTheirVariableThenTheBaseHome)
{
    // The last expectation in the loop passes neither a map entry nor a home, so it resolves
    // against this folder.
    const TestSupport::TempHome processHome;
    using Folder = std::function<std::string(const EnvironmentMap&, const std::optional<std::string>&)>;
    struct Kind {
        std::string variable;
        std::string fallback;
        Folder folder;
    };
    const std::vector<Kind> kinds = {
        {"XDG_DATA_HOME", ".local/share", HostPaths::xdgDataHome},
        {"XDG_CONFIG_HOME", ".config", HostPaths::xdgConfigHome},
        {"XDG_STATE_HOME", ".local/state", HostPaths::xdgStateHome},
        {"XDG_CACHE_HOME", ".cache", HostPaths::xdgCacheHome},
    };
    const std::string envHome = processHome.file("env-home");
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.variable);
        // The variable wins, standardized.
        EXPECT_EQ(kind.folder({{kind.variable, "/x//y/./"}, {"HOME", envHome}}, "/given"), "/x/y");
        // An empty variable is unset; a given home wins over HOME.
        EXPECT_EQ(kind.folder({{kind.variable, ""}, {"HOME", envHome}}, "/given"), "/given/" + kind.fallback);
        // No home given: HOME of the map, standardized.
        EXPECT_EQ(kind.folder({{"HOME", envHome + "/./"}}, std::nullopt), envHome + "/" + kind.fallback);
        // Neither: the user's home folder of the process.
        EXPECT_EQ(kind.folder({}, std::nullopt), processHome.file(kind.fallback));
    }
}

TEST(HostPathsTest, DefaultStateDirectoryIgnoresTheStateRootAndTenant)
{
    const TestSupport::TempHome home;
    TestSupport::writeTestFile(home.file(".halcyra/current-context.json"), R"({"tenantID":"tenant:acme"})");
    // Neither the declared root nor the test-run marker may move the default folder, nor may the
    // tenant in the context file above.
    const EnvironmentMap env = {{"TARKO_APP_STATE_ROOT", "/elsewhere"}, {"DORVALE_TEST_RUN", "1"}};
    EXPECT_EQ(HostPaths::defaultStateDirectory(env, home.path()), home.file(".tarko-app-state"));
    // With no home given and no HOME in the map, the process home gives the same answer.
    EXPECT_EQ(HostPaths::defaultStateDirectory(env), home.file(".tarko-app-state"));
}

TEST(HostPathsTest, TemporaryDirectoryFollowsTmpdir)
{
    TestSupport::TempHome home;
    home.setEnv("TMPDIR", home.file("t/./u/"));
    EXPECT_EQ(HostPaths::temporaryDirectory(), home.file("t/u"));
    home.setEnv("TMPDIR", "");
    EXPECT_EQ(HostPaths::temporaryDirectory(), "/tmp");
    // Here the variable is absent rather than empty; both end at /tmp.
    home.setEnv("TMPDIR", std::nullopt);
    EXPECT_EQ(HostPaths::temporaryDirectory(), "/tmp");
}
