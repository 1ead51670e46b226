#include "PlatformKit/FileOperations.h"

#include "PlatformKit/FileSystem.h"

#include "ChildProcess.h"
#include "TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using namespace PlatformKit;
using TestSupport::TempHome;
using TestSupport::writeTestFile;
namespace fs = std::filesystem;

namespace {

std::optional<FileError::Kind> failureKind(const std::function<void()>& operation)
{
    try {
        operation();
    } catch (const FileError& error) {
        return error.kind();
    }
    return std::nullopt;
}

}  // namespace

TEST(FileOperationsTest, CopiesABundleWithLinksAsLinksAndModesKept)
{
    TempHome home;
    const std::string from = home.file("Pendrel.app");
    writeTestFile(from + "/Contents/Info.plist", "plist");
    writeTestFile(from + "/Contents/MacOS/Pendrel", "#!/bin/sh\n", 0755);
    fs::create_symlink("MacOS/Pendrel", from + "/Contents/current");
    fs::create_symlink("/nowhere/at/all", from + "/Contents/dangling");

    copyItem(from, home.file("copy.app"));

    EXPECT_EQ(readFile(home.file("copy.app/Contents/Info.plist")), "plist");
    const auto mode = fs::status(home.file("copy.app/Contents/MacOS/Pendrel")).permissions();
    EXPECT_NE(mode & fs::perms::owner_exec, fs::perms::none);
    EXPECT_EQ(fs::read_symlink(home.file("copy.app/Contents/current")), "MacOS/Pendrel");
    EXPECT_EQ(fs::read_symlink(home.file("copy.app/Contents/dangling")), "/nowhere/at/all");
    EXPECT_EQ(readFile(from + "/Contents/Info.plist"), "plist") << "the source stays";
}

TEST(FileOperationsTest, CopyRefusesAnExistingTargetAndSpecialFiles)
{
    TempHome home;
    writeTestFile(home.file("a/file"), "a");
    writeTestFile(home.file("b/file"), "b");
    EXPECT_TRUE(failureKind([&] { copyItem(home.file("a"), home.file("b")); }));
    EXPECT_EQ(readFile(home.file("b/file")), "b") << "nothing merged into the target";

    ASSERT_EQ(::mkfifo(home.file("a/pipe").c_str(), 0600), 0);
    EXPECT_EQ(failureKind([&] { copyItem(home.file("a"), home.file("c")); }), FileError::Kind::failed);
    EXPECT_EQ(failureKind([&] { copyItem(home.file("missing"), home.file("d")); }), FileError::Kind::notFound);
}

TEST(FileOperationsTest, MovesAndRemovesWholeItems)
{
    TempHome home;
    writeTestFile(home.file("tree/deep/file"), "x");
    writeTestFile(home.file("target/kept"), "kept");
    fs::create_symlink(home.file("target"), home.file("tree/link"));

    moveItem(home.file("tree"), home.file("moved"));
    EXPECT_FALSE(fileExists(home.file("tree")));
    EXPECT_EQ(readFile(home.file("moved/deep/file")), "x");

    removeItem(home.file("moved"));
    EXPECT_FALSE(fileExists(home.file("moved")));
    EXPECT_EQ(readFile(home.file("target/kept")), "kept") << "a link's target is not removed";

    EXPECT_EQ(failureKind([&] { removeItem(home.file("moved")); }), FileError::Kind::notFound);
    EXPECT_EQ(failureKind([&] { moveItem(home.file("moved"), home.file("again")); }), FileError::Kind::notFound);
}

TEST(FileOperationsTest, TrashesIntoTheHomeTrash)
{
    TempHome home;
    writeTestFile(home.file("Applications/Pendrel.app/Contents/Info.plist"), "plist");
    const std::string outcome = TestSupport::inChildProcess([&] {
        trashItem(home.file("Applications/Pendrel.app"));
        const auto missing = failureKind([&] { trashItem(home.file("Applications/Pendrel.app")); });
        return std::string(missing == FileError::Kind::notFound ? "notFound" : "other");
    });
    EXPECT_EQ(outcome, "notFound");
    EXPECT_FALSE(fileExists(home.file("Applications/Pendrel.app")));
    const std::string trash = std::string(std::getenv("XDG_DATA_HOME")) + "/Trash";
    EXPECT_EQ(readFile(trash + "/files/Pendrel.app/Contents/Info.plist"), "plist");
    EXPECT_TRUE(fileExists(trash + "/info/Pendrel.app.trashinfo"));
}

namespace {

mode_t modeOfItem(const std::string& path)
{
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status.st_mode;
}

}  // namespace

TEST(FileOperationsTest, CopiesSetIdBitsReadOnlyFoldersAndLinksOutOfTheTree)
{
    const TestSupport::TempHome home;
    const std::string source = home.file("Viewer.app");
    TestSupport::writeTestFile(source + "/Contents/MacOS/Viewer", "#!/bin/sh\n", 0755);
    TestSupport::writeTestFile(source + "/Contents/Resources/secret", "s", 0600);
    TestSupport::writeTestFile(source + "/Contents/Resources/tool", "t", 02755);
    TestSupport::writeTestFile(home.file("outside/big"), "not ours");
    std::filesystem::create_symlink("MacOS/Viewer", source + "/Contents/Current");
    std::filesystem::create_symlink(home.file("outside"), source + "/Contents/Outside");
    std::filesystem::create_symlink("missing", source + "/Contents/Dangling");
    ASSERT_EQ(::chmod((source + "/Contents/Resources").c_str(), 0555), 0);  // read-only folder

    const std::string copy = home.file("Applications/Viewer.app");
    createDirectories(home.file("Applications"));
    copyItem(source, copy);

    EXPECT_EQ(readFile(copy + "/Contents/MacOS/Viewer"), "#!/bin/sh\n");
    EXPECT_EQ(modeOfItem(copy + "/Contents/MacOS/Viewer") & 07777, 0755U);
    EXPECT_EQ(modeOfItem(copy + "/Contents/Resources/secret") & 07777, 0600U);
    EXPECT_EQ(modeOfItem(copy + "/Contents/Resources/tool") & 07777, 02755U);
    EXPECT_EQ(modeOfItem(copy + "/Contents/Resources") & 07777, 0555U);
    const std::pair<std::string, std::string> links[] = {
        {"Current", "MacOS/Viewer"}, {"Outside", home.file("outside")}, {"Dangling", "missing"}};
    for (const auto& [link, target] : links) {
        SCOPED_TRACE(link);
        const std::string path = copy + "/Contents/" + link;
        EXPECT_TRUE(S_ISLNK(modeOfItem(path)));
        EXPECT_EQ(std::filesystem::read_symlink(path).string(), target);
    }

    // The destination is never merged into.
    EXPECT_THROW(copyItem(source, copy), FileError);
    std::error_code error;
    removeTree(copy, error);
    EXPECT_FALSE(error) << error.message();
    EXPECT_FALSE(fileExists(copy));
    removeTree(source, error);
    EXPECT_FALSE(error) << error.message();
}

TEST(FileOperationsTest, AFailedCopyLeavesNothing)
{
    const TestSupport::TempHome home;
    const std::string source = home.file("Odd.app");
    TestSupport::writeTestFile(source + "/Contents/a", "a");
    ASSERT_EQ(::mkfifo((source + "/Contents/pipe").c_str(), 0644), 0);
    EXPECT_THROW(copyItem(source, home.file("Copy.app")), FileError);
    EXPECT_FALSE(fileExists(home.file("Copy.app")));
    EXPECT_THROW(copyItem(home.file("missing"), home.file("Copy.app")), FileError);
}

TEST(FileOperationsTest, CopiesAcrossFileSystems)
{
    struct stat shm {};
    struct stat tmp {};
    const TestSupport::TempHome home;
    if (::stat("/dev/shm", &shm) != 0 || ::access("/dev/shm", W_OK) != 0 || ::stat(home.path().c_str(), &tmp) != 0 ||
        shm.st_dev == tmp.st_dev) {
        GTEST_SKIP() << "no second writable file system";
    }
    const std::string source = "/dev/shm/dorvale-filetree-" + std::to_string(::getpid());
    TestSupport::writeTestFile(source + "/Contents/MacOS/Viewer", "v", 0755);
    copyItem(source, home.file("Viewer.app"));
    std::error_code error;
    removeTree(source, error);
    EXPECT_EQ(readFile(home.file("Viewer.app/Contents/MacOS/Viewer")), "v");
    EXPECT_EQ(modeOfItem(home.file("Viewer.app/Contents/MacOS/Viewer")) & 07777, 0755U);
}

TEST(FileOperationsTest, RemovesReadOnlyTreesAndNeverFollowsLinks)
{
    const TestSupport::TempHome home;
    TestSupport::writeTestFile(home.file("kept/file"), "keep");
    TestSupport::writeTestFile(home.file("tree/locked/inner/file"), "x");
    std::filesystem::create_symlink(home.file("kept"), home.file("tree/link"));
    ASSERT_EQ(::chmod(home.file("tree/locked/inner").c_str(), 0555), 0);
    ASSERT_EQ(::chmod(home.file("tree/locked").c_str(), 0555), 0);
    std::filesystem::create_symlink(home.file("kept"), home.file("alias"));

    std::error_code error;
    removeTree(home.file("alias"), error);
    EXPECT_FALSE(error);
    removeTree(home.file("tree"), error);
    EXPECT_FALSE(error) << error.message();
    removeTree(home.file("missing"), error);
    EXPECT_FALSE(error);
    EXPECT_FALSE(fileExists(home.file("tree")));
    EXPECT_FALSE(fileExists(home.file("alias")));
    EXPECT_EQ(readFile(home.file("kept/file")), "keep");
}
