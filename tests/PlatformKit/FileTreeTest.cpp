/*
 * Exercises copyTree and removeTree on real files under a temporary home. Each test builds a tree,
 * runs the call and then looks at the disk, so both what must exist and what must be gone are
 * checked. Copies have to keep contents, permission bits and link targets, and a refused copy has
 * to leave no destination behind. Removal has to get through read-only folders while leaving
 * whatever a link points to alone.
 */
#include "PlatformKit/FileTree.h"

#include "PlatformKit/FileSystem.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using namespace PlatformKit;

namespace {

// Uses lstat so that a link reports its own type, not its target's; the S_ISLNK checks depend on
// this, and a dangling link could not be queried otherwise.
mode_t modeOf(const std::string& path)
{
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status.st_mode;
}

}  // namespace

TEST(FileTreeTest, CopiesFilesFoldersAndLinksWithTheirModes)
{
    const TestSupport::TempHome home;
    const std::string source = home.file("Viewer.app");
    TestSupport::writeTestFile(source + "/Contents/MacOS/Viewer", "#!/bin/sh\n", 0755);
    TestSupport::writeTestFile(source + "/Contents/Resources/secret", "s", 0600);
    // The leading 2 is the set-group-ID bit, which lies outside 0777, so the mode checks below
    // mask with 07777 to see it.
    TestSupport::writeTestFile(source + "/Contents/Resources/tool", "t", 02755);
    TestSupport::writeTestFile(home.file("outside/big"), "not ours");
    std::filesystem::create_symlink("MacOS/Viewer", source + "/Contents/Current");
    // Points at a folder outside the tree, which must arrive as a link and not as a copy of
    // outside/big.
    std::filesystem::create_symlink(home.file("outside"), source + "/Contents/Outside");
    std::filesystem::create_symlink("missing", source + "/Contents/Dangling");
    // Has to come after the files inside are written, as adding entries needs write permission on
    // the folder. A copy that gave its new folder this mode first would be stopped in the same
    // way.
    ASSERT_EQ(::chmod((source + "/Contents/Resources").c_str(), 0555), 0);  // read-only folder

    const std::string copy = home.file("Applications/Viewer.app");
    // Makes only the parent. Viewer.app itself must not exist yet, because copyTree throws when
    // the destination is there.
    createDirectories(home.file("Applications"));
    copyTree(source, copy);

    EXPECT_EQ(readFile(copy + "/Contents/MacOS/Viewer"), "#!/bin/sh\n");
    EXPECT_EQ(modeOf(copy + "/Contents/MacOS/Viewer") & 07777, 0755U);
    EXPECT_EQ(modeOf(copy + "/Contents/Resources/secret") & 07777, 0600U);
    EXPECT_EQ(modeOf(copy + "/Contents/Resources/tool") & 07777, 02755U);
    EXPECT_EQ(modeOf(copy + "/Contents/Resources") & 07777, 0555U);
    // Targets are compared as stored text: a relative link stays relative and an absolute one
    // still names the original location.
    const std::pair<std::string, std::string> links[] = {
        {"Current", "MacOS/Viewer"}, {"Outside", home.file("outside")}, {"Dangling", "missing"}};
    for (const auto& [link, target] : links) {
        SCOPED_TRACE(link);
        const std::string path = copy + "/Contents/" + link;
        EXPECT_TRUE(S_ISLNK(modeOf(path)));
        EXPECT_EQ(std::filesystem::read_symlink(path).string(), target);
    }

    // The destination is never merged into.
    EXPECT_THROW(copyTree(source, copy), FileError);
    std::error_code error;
    // The tree still holds the 0555 Resources folder, whose entries cannot be unlinked by an
    // ordinary user until it is writable again.
    removeTree(copy, error);
    EXPECT_FALSE(error) << error.message();
    EXPECT_FALSE(fileExists(copy));
    removeTree(source, error);
    EXPECT_FALSE(error) << error.message();
}

TEST(FileTreeTest, RefusesSpecialFilesAndLeavesNothing)
{
    const TestSupport::TempHome home;
    const std::string source = home.file("Odd.app");
    TestSupport::writeTestFile(source + "/Contents/a", "a");
    // A named pipe is neither file, folder nor link, and plainly opening one to read would block
    // until a writer appears.
    ASSERT_EQ(::mkfifo((source + "/Contents/pipe").c_str(), 0644), 0);
    EXPECT_THROW(copyTree(source, home.file("Copy.app")), FileError);
    // Whichever of a and pipe is met first, no partial copy may remain.
    EXPECT_FALSE(fileExists(home.file("Copy.app")));
    EXPECT_THROW(copyTree(home.file("missing"), home.file("Copy.app")), FileError);
}

TEST(FileTreeTest, CopiesAcrossFileSystems)
{
    struct stat shm {};
    struct stat tmp {};
    const TestSupport::TempHome home;
    // Equal device numbers would mean that both paths are on one file system, and the copy would
    // then cross nothing.
    if (::stat("/dev/shm", &shm) != 0 || ::access("/dev/shm", W_OK) != 0 || ::stat(home.path().c_str(), &tmp) != 0 ||
        shm.st_dev == tmp.st_dev) {
        GTEST_SKIP() << "no second writable file system";
    }
    // This path lies outside the temporary home, so the test removes it itself; the process id
    // keeps simultaneous runs apart.
    const std::string source = "/dev/shm/dorvale-filetree-" + std::to_string(::getpid());
    TestSupport::writeTestFile(source + "/Contents/MacOS/Viewer", "v", 0755);
    copyTree(source, home.file("Viewer.app"));
    std::error_code error;
    removeTree(source, error);
    EXPECT_EQ(readFile(home.file("Viewer.app/Contents/MacOS/Viewer")), "v");
    EXPECT_EQ(modeOf(home.file("Viewer.app/Contents/MacOS/Viewer")) & 07777, 0755U);
}

TEST(FileTreeTest, RemovesReadOnlyTreesAndNeverFollowsLinks)
{
    const TestSupport::TempHome home;
    TestSupport::writeTestFile(home.file("kept/file"), "keep");
    TestSupport::writeTestFile(home.file("tree/locked/inner/file"), "x");
    std::filesystem::create_symlink(home.file("kept"), home.file("tree/link"));
    // Both folder levels lose write permission, so removal has to deal with it at each depth and
    // not just at the top.
    ASSERT_EQ(::chmod(home.file("tree/locked/inner").c_str(), 0555), 0);
    ASSERT_EQ(::chmod(home.file("tree/locked").c_str(), 0555), 0);
    std::filesystem::create_symlink(home.file("kept"), home.file("alias"));

    std::error_code error;
    // Here the path given is itself a link: the link goes and the folder behind it stays.
    removeTree(home.file("alias"), error);
    EXPECT_FALSE(error);
    removeTree(home.file("tree"), error);
    EXPECT_FALSE(error) << error.message();
    // A path that does not exist counts as already removed and sets no error.
    removeTree(home.file("missing"), error);
    EXPECT_FALSE(error);
    EXPECT_FALSE(fileExists(home.file("tree")));
    EXPECT_FALSE(fileExists(home.file("alias")));
    // Both alias and tree/link led to this folder, so the surviving file shows that neither was
    // followed.
    EXPECT_EQ(readFile(home.file("kept/file")), "keep");
}
