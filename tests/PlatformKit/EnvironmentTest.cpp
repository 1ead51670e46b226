/*
 * Checks environment lookups, home folder resolution and the program's own path against
 * independent sources: setenv, the password database and /proc/self/exe. ScopedVariable changes
 * the real process environment for one block, so lookups inside see the new value and those after
 * it see the old state again. The home tests set HOME to a path unlike the database's, which shows
 * which source an answer came from. The last checks rely on the test executable being called
 * PlatformKitTests.
 */
#include "PlatformKit/Environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <pwd.h>
#include <string>
#include <unistd.h>

using namespace PlatformKit;

namespace {

// Sets a variable for one scope and puts the previous value back.
class ScopedVariable final {
public:
    // The old value must be read before apply overwrites it. Members are initialized in
    // declaration order, so m_name has to stay declared before m_previous, which looks it up.
    ScopedVariable(std::string name, const std::optional<std::string>& value)
        : m_name(std::move(name)), m_previous(environmentValue(m_name))
    {
        apply(value);
    }
    // A variable that was absent before is unset again, not left as an empty string.
    ~ScopedVariable() { apply(m_previous); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    void apply(const std::optional<std::string>& value)
    {
        if (value) {
            setenv(m_name.c_str(), value->c_str(), 1);
        } else {
            unsetenv(m_name.c_str());
        }
    }
    std::string m_name;
    std::optional<std::string> m_previous;
};

// The home folder expected when HOME gives none; "/" stands in when the user has no entry or the
// entry has no folder.
std::string passwordDatabaseHome()
{
    const passwd* entry = getpwuid(getuid());
    return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "/";
}

}  // namespace

TEST(EnvironmentTest, ReadsVariablesAsTheyAreNow)
{
    const std::string name = "DORVALE_ENVIRONMENT_TEST_VARIABLE";
    // The name must be unset when the test starts, since the last check expects the same absence
    // after both scopes have ended.
    EXPECT_EQ(environmentValue(name), std::nullopt);
    EXPECT_FALSE(currentEnvironment().contains(name));
    {
        ScopedVariable variable(name, std::string("a=b c"));
        EXPECT_EQ(environmentValue(name), "a=b c");
        EXPECT_EQ(currentEnvironment().at(name), "a=b c");
    }
    {
        ScopedVariable variable(name, std::string());
        EXPECT_EQ(environmentValue(name), "");  // set but empty is not absent
        EXPECT_EQ(currentEnvironment().at(name), "");
    }
    EXPECT_EQ(environmentValue(name), std::nullopt);
}

TEST(EnvironmentTest, HomeIsHomeVariableUnlessUnsetOrEmpty)
{
    {
        ScopedVariable home("HOME", std::string("/some/where"));
        EXPECT_EQ(homeDirectory(), "/some/where");
    }
    {
        ScopedVariable home("HOME", std::string());
        EXPECT_EQ(homeDirectory(), passwordDatabaseHome());
    }
    {
        ScopedVariable home("HOME", std::nullopt);
        EXPECT_EQ(homeDirectory(), passwordDatabaseHome());
    }
}

TEST(EnvironmentTest, ExecutablePathIsThisTestProgram)
{
    const std::string path = currentExecutablePath();
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(path.starts_with("/"));
    EXPECT_EQ(std::filesystem::path(path).filename(), "PlatformKitTests");
    // Compares the file behind both paths, not their text, so a path that merely ends in the right
    // name fails.
    EXPECT_TRUE(std::filesystem::equivalent(path, "/proc/self/exe"));
}

TEST(EnvironmentTest, UserHomeComesFromPasswordDatabase)
{
    // HOME is set to a folder that differs from the database entry, so an answer taken from HOME
    // would show.
    ScopedVariable home("HOME", std::string("/some/where"));
    const passwd* own = getpwuid(getuid());
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(homeDirectoryOfUser(own->pw_name), std::string(own->pw_dir));
    EXPECT_EQ(homeDirectoryOfCurrentUser(), std::string(own->pw_dir));  // HOME plays no part
    EXPECT_EQ(homeDirectoryOfUser("no-such-user-dorvale"), std::nullopt);
    EXPECT_EQ(homeDirectoryOfUser(""), std::nullopt);
}

TEST(EnvironmentTest, FirstArgumentNamesThisTestProgram)
{
    const std::string first = processFirstArgument();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(std::filesystem::path(first).filename(), "PlatformKitTests");
    EXPECT_TRUE(std::filesystem::equivalent(first, "/proc/self/exe"));
}
