/*
 * Checks the link reader and the folder listing against real entries in a temporary home. A path
 * that is missing or of the wrong kind gives nullopt, except from requireDirectoryEntries, which
 * throws a FileError naming the path.
 */
#include "PlatformKit/SymbolicLink.h"

#include "TempHome.h"

#include "PlatformKit/FileSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace PlatformKit;
using TestSupport::TempHome;
using TestSupport::writeTestFile;
namespace fs = std::filesystem;

TEST(SymbolicLinkTest, ReadsDestinationsAsStored)
{
    TempHome home;
    writeTestFile(home.file("plain"), "x");
    const std::string longName = "../" + std::string(600, 'n');  // longer than the first buffer
    fs::create_symlink(longName, home.file("long"));
    fs::create_symlink("plain", home.file("relative"));
    // Creating a link does not need its target to exist, so the destination can only come from the
    // link itself.
    fs::create_symlink("/nowhere/at/all", home.file("dangling"));

    EXPECT_EQ(symbolicLinkDestination(home.file("long")), longName);
    EXPECT_EQ(symbolicLinkDestination(home.file("relative")), "plain");
    EXPECT_EQ(symbolicLinkDestination(home.file("dangling")), "/nowhere/at/all");
    EXPECT_EQ(symbolicLinkDestination(home.file("plain")), std::nullopt);
    EXPECT_EQ(symbolicLinkDestination(home.file("missing")), std::nullopt);
}

TEST(SymbolicLinkTest, ListsEveryEntryOfOneLevel)
{
    TempHome home;
    const std::string folder = home.file("list");
    writeTestFile(folder + "/b", "");
    writeTestFile(folder + "/.hidden", "");
    // Makes "a" a folder; "deeper" lies one level further down and must not be listed.
    writeTestFile(folder + "/a/deeper", "");
    auto names = directoryEntries(folder);
    ASSERT_TRUE(names);
    // A directory listing has no fixed order, so sort before comparing; "." sorts before the
    // letters.
    std::sort(names->begin(), names->end());
    EXPECT_EQ(*names, (std::vector<std::string>{".hidden", "a", "b"}));
    EXPECT_EQ(directoryEntries(folder + "/b"), std::nullopt);  // a file
    EXPECT_EQ(directoryEntries(home.file("missing")), std::nullopt);
}

TEST(SymbolicLinkTest, RequiredListingSaysWhyItFailed)
{
    TempHome home;
    writeTestFile(home.file("list/one"), "");
    EXPECT_EQ(requireDirectoryEntries(home.file("list")), std::vector<std::string>{"one"});
    for (const std::string& path : {home.file("list/one"), home.file("missing")}) {
        SCOPED_TRACE(path);
        try {
            (void)requireDirectoryEntries(path);
            ADD_FAILURE() << "listed";
        } catch (const FileError& error) {
            // Only the prefix is compared, since the reason after the colon differs between a file
            // and a missing path.
            EXPECT_TRUE(std::string(error.what()).starts_with("Cannot list the folder " + path + ": ")) << error.what();
        }
    }
}
