/*
 * Checks the temporary home by looking at the environment and the file system while a fixture
 * lives and after it has gone. The first two tests put the fixture in an inner block and keep its
 * path outside, so the assertions after the block see what the destructor did. The last test
 * covers the file helper alone.
 */
#include "TempHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

using namespace TestSupport;

namespace {

std::optional<std::string> variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

TEST(TempHomeTest, IsolatesTheEnvironmentAndRestoresIt)
{
    // The outer fixture restores what this test changes around the inner one.
    TempHome outer;
    // Two variables that the inner fixture clears get known values and a third is unset, so both
    // kinds of restoration are checked: back to a value and back to absent.
    outer.setEnv("TARKO_APP_STATE_ROOT", "/state/root");
    outer.setEnv("VARN_BASE_URL", "https://store.example");
    outer.setEnv("DORVALE_TEST_VARIABLE", std::nullopt);
    const auto homeBefore = variable("HOME");
    const auto configBefore = variable("XDG_CONFIG_HOME");

    std::string path;
    {
        TempHome home;
        path = home.path();
        EXPECT_EQ(variable("HOME"), path);
        EXPECT_EQ(path, std::filesystem::canonical(path).string());
        for (const char* name : {"TARKO_APP_STATE_ROOT", "TARKO_APP_STATE_DIRECTORY", "TARKO_APP_MONO",
                                 "TARKO_APP_MONO_ROOT", "TA_SOURCE_ROOT", "VARN_DEV", "VARN_BASE_URL",
                                 "VESSRA_CLI_PATH"}) {
            SCOPED_TRACE(name);
            EXPECT_FALSE(variable(name));
        }
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
            SCOPED_TRACE(name);
            const auto folder = variable(name);
            // Stops the test here, since the next lines dereference the optional.
            ASSERT_TRUE(folder);
            // Searching backwards from position 0 can match only at the start, so the result is 0
            // for a path under the home and npos otherwise.
            EXPECT_EQ(folder->rfind(path + "/", 0), 0U);
            EXPECT_TRUE(std::filesystem::is_directory(*folder));
        }
        home.setEnv("DORVALE_TEST_VARIABLE", "first");
        home.setEnv("DORVALE_TEST_VARIABLE", "second");  // the value from before the fixture still comes back
        // The constructor has already changed HOME, so this second change must not replace the
        // saved value.
        home.setEnv("HOME", "/elsewhere");
        EXPECT_EQ(home.file("a/b"), path + "/a/b");
    }
    EXPECT_EQ(variable("HOME"), homeBefore);
    EXPECT_EQ(variable("XDG_CONFIG_HOME"), configBefore);
    EXPECT_EQ(variable("TARKO_APP_STATE_ROOT"), "/state/root");
    EXPECT_EQ(variable("VARN_BASE_URL"), "https://store.example");
    EXPECT_FALSE(variable("DORVALE_TEST_VARIABLE"));
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(TempHomeTest, RemovesItsFolderEvenWhenATestLockedItDown)
{
    std::string path;
    {
        TempHome home;
        path = home.path();
        writeTestFile(home.file("locked/deep/file.txt"), "contents", 0400);
        // Locked from the inside out: once the outer folder has mode 0, an ordinary user can no
        // longer reach the inner one by path.
        ASSERT_EQ(::chmod(home.file("locked/deep").c_str(), 0500), 0);
        ASSERT_EQ(::chmod(home.file("locked").c_str(), 0), 0);
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(TempHomeTest, WriteTestFileCreatesParentsAndSetsTheMode)
{
    TempHome home;
    const std::string file = home.file("nested/folder/tool.sh");
    writeTestFile(file, "#!/bin/sh\n", 0755);
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // The mask drops the file type bits and keeps the permission and special bits.
    EXPECT_EQ(info.st_mode & 07777, 0755U);
    // Nine characters and the line feed.
    EXPECT_EQ(info.st_size, 10);
}

}  // namespace
