/*
 * Drives a FolderStore on a folders.json inside a temporary home and compares what the store holds
 * in memory with what a separate read of the file gives. Paths and names are cleaned up before
 * they are stored, and a refused or failed change must leave both sides as they were. Later tests
 * put obstacles in the file's way, let two stores change one file at once, and start from text
 * that does not decode. Directories have to exist before add is called, so most tests begin by
 * making them.
 */
#include "VarnCoreKit/FolderStore.h"

#include "VarnCoreKit/FolderError.h"
#include "VarnCoreKit/JSONStores.h"

#include "ImmutableItem.h"
#include "TempHome.h"

#include "LocalizationKit/CLILocalization.h"

#include "PlatformKit/FileSystem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <thread>
#include <unistd.h>

using namespace VarnCoreKit;
using LocalizationKit::CLILocalization::format;
namespace fs = std::filesystem;

namespace {

class FolderStoreTest : public ::testing::Test {
protected:
    // Declared before file, whose initializer calls home.file: members are initialized in
    // declaration order.
    TestSupport::TempHome home;
    std::string file = home.file("Library/Application Support/Varn/folders.json");

    // Reads past the store under test. A load that gives nothing counts as an empty list, so a
    // size check here cannot tell an absent file from an empty one.
    [[nodiscard]] std::vector<Folder> onDisk() const
    {
        return JSONStores::load<std::vector<Folder>>(file).value_or(std::vector<Folder>{});
    }

    // Makes the parents too and returns the absolute path, the form in which the store keeps a
    // path given as "~/...".
    std::string makeDirectory(const std::string& relative) const
    {
        fs::create_directories(home.file(relative));
        return home.file(relative);
    }
};

TEST_F(FolderStoreTest, AddStandardizesPathAndNamesFolder)
{
    makeDirectory("Apps");
    makeDirectory("Tools");
    FolderStore store(file);

    // A name of blanks counts as no name, so the last path component is used: "~/Apps/" loses its
    // slash, "~" becomes the home, and the name is "Apps".
    const Folder apps = store.add("  ", "~/Apps/");
    EXPECT_EQ(apps.path, home.file("Apps"));
    EXPECT_EQ(apps.name, "Apps");
    // "Apps/../Tools" is folded to "Tools" before it is stored, and the trimming of the name takes
    // the newline as well as the space.
    const Folder tools = store.add(" Tools\n", home.file("Apps/../Tools"));
    EXPECT_EQ(tools.path, home.file("Tools"));
    EXPECT_EQ(tools.name, "Tools");

    EXPECT_EQ(store.all(), (std::vector<Folder>{apps, tools}));
    const auto stored = onDisk();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].id, apps.id);
    EXPECT_EQ(stored[1].path, tools.path);
    EXPECT_EQ(FolderStore(file).all().size(), 2u) << "a new store reads the file";
}

TEST_F(FolderStoreTest, AddRefusals)
{
    makeDirectory("Apps");
    TestSupport::writeTestFile(home.file("plain.txt"), "x");
    FolderStore store(file);
    (void)store.add("Apps", "~/Apps/");

    struct Case {
        std::string path;
        FolderError::Kind kind;
        std::string message;
    };
    // Duplicates are matched on the standardized path, so "~/Apps" collides with the "~/Apps/"
    // added above. Messages carry that form too: "~/missing/" is reported as the home's "missing",
    // without the slash.
    const std::vector<Case> cases = {
        {"~/Apps", FolderError::Kind::alreadyRegistered, format("folder.error.already_registered", {})},
        {home.file("plain.txt"), FolderError::Kind::notADirectory, format("Folder.message", {home.file("plain.txt")})},
        {"~/missing/", FolderError::Kind::notADirectory, format("Folder.message", {home.file("missing")})},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.path);
        try {
            (void)store.add("x", testCase.path);
            FAIL() << "added";
        } catch (const FolderError& error) {
            EXPECT_EQ(error.kind(), testCase.kind);
            EXPECT_EQ(error.message(), testCase.message);
        }
    }
    // Only the folder added before the loop is in the file; no refusal wrote anything.
    EXPECT_EQ(onDisk().size(), 1u);
}

TEST_F(FolderStoreTest, AddRefusesReadOnlyFolder)
{
    const std::string locked = makeDirectory("Locked");
    // Permission bits do not stop root (CI runs as root); an immutable folder stops everyone.
    const TestSupport::ImmutableItem frozen(locked);
    // Without the immutable flag, the write bit is the fallback, and it works only for a user
    // other than root. Root would be let through and the test would fail for no good reason, so it
    // is skipped.
    if (!frozen.isSet()) {
        if (::geteuid() == 0) {
            GTEST_SKIP() << "the file system cannot make a folder immutable here";
        }
        fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    }
    FolderStore store(file);
    try {
        (void)store.add("x", locked);
        FAIL() << "added";
    } catch (const FolderError& error) {
        EXPECT_EQ(error.kind(), FolderError::Kind::notWritable);
        EXPECT_EQ(error.message(), format("Folder.message-2", {locked}));
    }
    EXPECT_TRUE(store.all().empty());
    if (!frozen.isSet()) {
        fs::permissions(locked, fs::perms::owner_all);
    }
}

TEST_F(FolderStoreTest, EnsureAnswersRegisteredFolderOrCreatesIt)
{
    makeDirectory("Apps");
    FolderStore store(file);
    const Folder apps = store.add("Apps", "~/Apps");
    fs::remove(file);  // shows that nothing is written

    // The trailing slash does not hide the match, and the registered folder comes back with its
    // own name; "Other name" is ignored.
    EXPECT_EQ(store.ensure("Other name", home.file("Apps/")), apps);
    EXPECT_FALSE(fs::exists(file));

    // Nothing made this directory beforehand: ensure creates it with its parents, where add would
    // refuse it as not a directory.
    const Folder created = store.ensure(" Varn Apps ", "~/Applications/Varn");
    EXPECT_TRUE(fs::is_directory(home.file("Applications/Varn")));
    EXPECT_EQ(created.name, "Varn Apps");
    EXPECT_NE(created.id, apps.id);
    EXPECT_EQ(onDisk().size(), 2u);
}

TEST_F(FolderStoreTest, RenameAndRemove)
{
    makeDirectory("Apps");
    FolderStore store(file);
    const Folder apps = store.add("Apps", "~/Apps");

    store.rename(apps.id, "  Mine ");
    EXPECT_EQ(onDisk().at(0).name, "Mine");
    // An empty name brings back the directory's own name, by the same rule as in add.
    store.rename(apps.id, "");
    EXPECT_EQ(store.all().at(0).name, "Apps");
    try {
        store.rename("00000000-0000-0000-0000-000000000000", "x");
        FAIL() << "renamed";
    } catch (const FolderError& error) {
        EXPECT_EQ(error.message(), format("folder.error.not_found", {}));
    }

    // With the file deleted in between, equal content can only come from a new write. So removing
    // an unknown id does not throw, unlike renaming one, and a missing file does not empty the
    // list.
    const auto before = PlatformKit::readFile(file);
    fs::remove(file);
    store.remove("00000000-0000-0000-0000-000000000000");
    EXPECT_EQ(PlatformKit::readFile(file), before) << "rewritten unchanged";

    store.remove(apps.id);
    EXPECT_TRUE(store.all().empty());
    EXPECT_TRUE(onDisk().empty());
    EXPECT_TRUE(fs::is_directory(home.file("Apps"))) << "the directory stays";
}

TEST_F(FolderStoreTest, WriteFailureLeavesMemoryAsTheFile)
{
    makeDirectory("Apps");
    makeDirectory("Tools");
    makeDirectory("More");
    FolderStore store(file);
    const Folder apps = store.add("Apps", "~/Apps");
    const std::vector<Folder> kept = store.all();

    // make puts an obstacle in place and clear takes it away again; clear has to run before the
    // file is read back, since the real one is moved aside meanwhile.
    struct Blocker {
        std::string name;
        std::function<void()> make;
        std::function<void()> clear;
    };
    const std::string support = fs::path(file).parent_path().string();
    const std::vector<Blocker> blockers = {
        // The lock file cannot be made: nothing can be read or written.
        {"support folder is a plain file",
         [&] {
             fs::rename(support, support + ".moved");
             TestSupport::writeTestFile(support, "blocker");
         },
         [&] {
             fs::remove(support);
             fs::rename(support + ".moved", support);
         }},
        // The lock is taken, the file cannot be replaced.
        {"file is a folder",
         [&] {
             fs::rename(file, file + ".moved");
             fs::create_directories(file + "/inside");
         },
         [&] {
             fs::remove_all(file);
             fs::rename(file + ".moved", file);
         }},
    };
    for (const Blocker& blocker : blockers) {
        SCOPED_TRACE(blocker.name);
        blocker.make();
        // Whatever the store prints during the four failures is captured and dropped; only the
        // exceptions and the list it keeps count here.
        testing::internal::CaptureStderr();
        EXPECT_THROW((void)store.add("Tools", "~/Tools"), PlatformKit::FileError);
        EXPECT_THROW(store.rename(apps.id, "Renamed"), PlatformKit::FileError);
        EXPECT_THROW(store.remove(apps.id), PlatformKit::FileError);
        EXPECT_THROW((void)store.ensure("Varn Apps", "~/Applications/Varn"), PlatformKit::FileError);
        (void)testing::internal::GetCapturedStderr();
        EXPECT_EQ(store.all(), kept) << "no change is kept that the file does not hold";
        blocker.clear();
        EXPECT_EQ(onDisk(), kept);
    }

    // The next successful write carries none of the failed changes.
    (void)store.add("More", "~/More");
    // Entry 0 still has its old name and "Tools" is absent, so neither the failed rename nor the
    // failed add waited in memory for this write.
    const auto stored = onDisk();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0], apps);
    EXPECT_EQ(stored[1].path, home.file("More"));
    EXPECT_EQ(store.all(), stored);
}

TEST_F(FolderStoreTest, TwoProgramsKeepEachOthersFolders)
{
    for (int i = 0; i < 40; ++i) {
        makeDirectory("f" + std::to_string(i));
    }
    // Each store stands for one program: loaded once, then changed concurrently.
    FolderStore gui(file);
    FolderStore cli(file);
    {
        // One thread adds the 20 even folders, the other the 20 odd ones. Both threads are joined
        // at the end of the enclosing block, before the file is counted.
        std::jthread first([&] {
            for (int i = 0; i < 40; i += 2) {
                (void)gui.add("", "~/f" + std::to_string(i));
            }
        });
        std::jthread second([&] {
            for (int i = 1; i < 40; i += 2) {
                (void)cli.add("", "~/f" + std::to_string(i));
            }
        });
    }
    // Each add has to build on what the other store wrote since. Working from its own list alone,
    // the last writer would drop the other's folders and the count would fall below 40.
    EXPECT_EQ(onDisk().size(), 40u);

    // A folder the other program registered is found, not registered twice.
    EXPECT_THROW((void)gui.add("again", "~/f1"), FolderError);
    EXPECT_EQ(gui.ensure("again", "~/f3").path, home.file("f3"));
    EXPECT_EQ(onDisk().size(), 40u);
}

TEST_F(FolderStoreTest, UndecodableFileIsKeptAside)
{
    makeDirectory("Apps");
    TestSupport::writeTestFile(file, "[{\"broken\": ");
    testing::internal::CaptureStderr();
    // Loading text that does not decode warns and starts with an empty list; the constructor does
    // not throw.
    FolderStore store(file);
    const std::string warning = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(warning.starts_with("warning: failed to load folders.json: ")) << warning;
    EXPECT_TRUE(store.all().empty());

    testing::internal::CaptureStderr();
    (void)store.add("Apps", "~/Apps");
    (void)testing::internal::GetCapturedStderr();
    // The copy is looked for by prefix because the rest of its name is not known here. Exactly one
    // is expected, holding the broken text byte for byte, while folders.json holds the new list.
    std::vector<std::string> copies;
    for (const auto& entry : fs::directory_iterator(fs::path(file).parent_path())) {
        if (entry.path().filename().string().starts_with("folders.json.corrupt-")) {
            copies.push_back(entry.path().string());
        }
    }
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(PlatformKit::readFile(copies[0]), "[{\"broken\": ");
    EXPECT_EQ(onDisk().size(), 1u);
}

}  // namespace
