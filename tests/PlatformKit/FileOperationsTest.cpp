/*
 * Exercises copying, moving, removing and trashing of whole folder trees on real files in a
 * temporary home. Each test builds a small tree, runs one or more operations and then reads the
 * disk to see both what appeared and what had to stay. Expected failures go through failureKind,
 * which turns a FileError into its kind so that it can be compared in one line.
 */
#include "PlatformKit/FileOperations.h"

#include "PlatformKit/FileSystem.h"

#include "ChildProcess.h"
#include "TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

using namespace PlatformKit;
using TestSupport::TempHome;
using TestSupport::writeTestFile;
namespace fs = std::filesystem;

namespace {

// An empty result means the operation succeeded. Exceptions other than FileError are not caught
// and fail the test.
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
    // The target does not exist, so a copy that followed links would have nothing to read here.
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
    // Only some FileError is required here; its kind is left open.
    EXPECT_TRUE(failureKind([&] { copyItem(home.file("a"), home.file("b")); }));
    EXPECT_EQ(readFile(home.file("b/file")), "b") << "nothing merged into the target";

    // The pipe is added after the first copy, so that refusal can only come from the existing
    // target. Opening a FIFO to read normally waits for a writer, so a copy that treated it as a
    // plain file could hang.
    ASSERT_EQ(::mkfifo(home.file("a/pipe").c_str(), 0600), 0);
    EXPECT_EQ(failureKind([&] { copyItem(home.file("a"), home.file("c")); }), FileError::Kind::failed);
    EXPECT_EQ(failureKind([&] { copyItem(home.file("missing"), home.file("d")); }), FileError::Kind::notFound);
}

TEST(FileOperationsTest, MovesAndRemovesWholeItems)
{
    TempHome home;
    writeTestFile(home.file("tree/deep/file"), "x");
    writeTestFile(home.file("target/kept"), "kept");
    // The link leads out of the tree, so a removal that followed it would delete target/kept.
    fs::create_symlink(home.file("target"), home.file("tree/link"));

    moveItem(home.file("tree"), home.file("moved"));
    EXPECT_FALSE(fileExists(home.file("tree")));
    EXPECT_EQ(readFile(home.file("moved/deep/file")), "x");

    removeItem(home.file("moved"));
    EXPECT_FALSE(fileExists(home.file("moved")));
    EXPECT_EQ(readFile(home.file("target/kept")), "kept") << "a link's target is not removed";

    // The item was removed above, so both operations now meet a missing source.
    EXPECT_EQ(failureKind([&] { removeItem(home.file("moved")); }), FileError::Kind::notFound);
    EXPECT_EQ(failureKind([&] { moveItem(home.file("moved"), home.file("again")); }), FileError::Kind::notFound);
}

TEST(FileOperationsTest, TrashesIntoTheHomeTrash)
{
    TempHome home;
    writeTestFile(home.file("Applications/Pendrel.app/Contents/Info.plist"), "plist");
    // The child passes its result back as text, and the parent then judges the files it left on
    // disk. The second trashing must fail, because the first already took the item away.
    const std::string outcome = TestSupport::inChildProcess([&] {
        trashItem(home.file("Applications/Pendrel.app"));
        const auto missing = failureKind([&] { trashItem(home.file("Applications/Pendrel.app")); });
        return std::string(missing == FileError::Kind::notFound ? "notFound" : "other");
    });
    EXPECT_EQ(outcome, "notFound");
    EXPECT_FALSE(fileExists(home.file("Applications/Pendrel.app")));
    // XDG_DATA_HOME must be set here, since a string cannot be built from a null pointer.
    const std::string trash = std::string(std::getenv("XDG_DATA_HOME")) + "/Trash";
    EXPECT_EQ(readFile(trash + "/files/Pendrel.app/Contents/Info.plist"), "plist");
    // The trash keeps an item in files and its record in info under the same name plus
    // ".trashinfo".
    EXPECT_TRUE(fileExists(trash + "/info/Pendrel.app.trashinfo"));
}
