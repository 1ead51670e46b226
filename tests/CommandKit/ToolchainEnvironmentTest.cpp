/*
 * Pins down which CXX values are taken out of an environment before it is handed on. One table
 * drives both the predicate on a single value and the function that filters a whole map, so the
 * two cannot drift apart. The last test goes through the real process environment, which TempHome
 * changes and the kit then reads.
 */
#include "CommandKit/ToolchainEnvironment.h"

#include "TempHome.h"

#include <gtest/gtest.h>

using namespace CommandKit;

namespace {

TEST(ToolchainEnvironmentTest, DropsOnlyAnUnusableCompilerOverride)
{
    const struct {
        std::string value;
        bool dropped;
    } cases[] = {
        {"", true},
        {"   ", true},
        {" \t\n", true},
        {"cmake", true},
        {"/usr/bin/cmake", true},
        {"  /opt/cmake/bin/cmake\n", true},  // trimmed before the last component is taken
        {"/usr/bin/cmake/", true},
        {"/usr/bin/c++", false},
        {" g++ ", false},                  // passed on untrimmed
        {"/opt/cmake/bin/clang++", false},  // only the last component counts
        {"CMake", false},                  // case-sensitive
        {"cmake3", false},
        {"/usr/bin/ccache cmake", false},  // last component "ccache cmake"
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE("[" + testCase.value + "]");
        // The empty CC has to survive although an empty CXX is dropped, which shows that the check
        // is tied to the variable's name and not to blank values in general.
        const std::map<std::string, std::string> environment{{"CXX", testCase.value}, {"PATH", "/usr/bin"}, {"CC", ""}};
        auto expected = environment;
        if (testCase.dropped)
            expected.erase("CXX");
        EXPECT_EQ(ToolchainEnvironment::isUnusableTarkoExec(testCase.value), testCase.dropped);
        EXPECT_EQ(ToolchainEnvironment::sanitized(environment), expected);
    }
}

TEST(ToolchainEnvironmentTest, EnvironmentWithoutTheVariableIsUnchanged)
{
    // Variable names are case-sensitive: "cmake" under "cxx" stays, while the same value under
    // "CXX" would be removed.
    const std::map<std::string, std::string> environment{{"HOME", "/home/user"}, {"cxx", "cmake"}};
    EXPECT_EQ(ToolchainEnvironment::sanitized(environment), environment);
}

TEST(ToolchainEnvironmentTest, CurrentEnvironmentIsReadAtTheCall)
{
    TestSupport::TempHome home;
    home.setEnv("CXX", "cmake");
    home.setEnv("DORVALE_TEST_MARKER", "first");
    auto environment = ToolchainEnvironment::sanitizedCurrent();
    EXPECT_FALSE(environment.contains("CXX"));
    EXPECT_EQ(environment["DORVALE_TEST_MARKER"], "first");
    EXPECT_EQ(environment["HOME"], home.path());

    // A second value in the same process shows that the first result was not cached.
    home.setEnv("CXX", "/usr/bin/g++");
    EXPECT_EQ(ToolchainEnvironment::sanitizedCurrent()["CXX"], "/usr/bin/g++");
}

}  // namespace
