#include "PlatformKit/FileSystem.h"
#include "PlatformKit/HoldingFolder.h"

#include "AccessList.h"
#include "FaultInjection.h"
#include "PermissionBitsObeyed.h"
#include "TempHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <grp.h>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace PlatformKit;
namespace fs = std::filesystem;

namespace {

mode_t modeOf(const std::string& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

std::vector<std::string> folderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(FileSystemTest, AtomicWriteCreatesParentsAndReplacesWholeFile)
{
    TestSupport::TempHome home;
    const std::string path = home.file("a/b/c/store.json");
    writeFileAtomically(path, "first version, rather long");
    EXPECT_EQ(readFile(path), "first version, rather long");

    writeFileAtomically(path, std::string("x\0y", 3));
    EXPECT_EQ(readFile(path), std::string("x\0y", 3));
    EXPECT_EQ(folderEntries(home.file("a/b/c")), std::vector<std::string>{"store.json"});

    writeFileAtomically(path, "");
    EXPECT_EQ(readFile(path), "");
}

TEST(FileSystemTest, AtomicWriteGivesExactModeAlsoOverExistingFile)
{
    TestSupport::TempHome home;
    const std::string path = home.file("credentials.env");
    TestSupport::writeTestFile(path, "OLD=1\n", 0644);
    ASSERT_EQ(modeOf(path), 0644u);

    writeFileAtomically(path, "NEW=1\n", 0600);
    EXPECT_EQ(modeOf(path), 0600u);

    // A mode wider than the umask allows is still given exactly.
    const mode_t previousMask = ::umask(022);
    writeFileAtomically(path, "NEW=2\n", 0666);
    ::umask(previousMask);
    EXPECT_EQ(modeOf(path), 0666u);
    EXPECT_EQ(readFile(path), "NEW=2\n");
}

TEST(FileSystemTest, AtomicWriteWithoutModeKeepsExistingPermissions)
{
    TestSupport::TempHome home;
    const std::string path = home.file("private.json");
    writeFileAtomically(path, "{}", 0600);
    writeFileAtomically(path, "{\"a\":1}");
    EXPECT_EQ(modeOf(path), 0600u);
}

TEST(FileSystemTest, FailedAtomicWriteKeepsOldStateAndLeavesNoTemporaryFile)
{
    TestSupport::TempHome home;
    TestSupport::writeTestFile(home.file("work/plain-file"), "I am a file");

    // The parent is a regular file: nothing can be created below it.
    EXPECT_THROW(writeFileAtomically(home.file("work/plain-file/child.json"), "data"), FileError);
    EXPECT_EQ(readFile(home.file("work/plain-file")), "I am a file");

    // The target is a folder: the temporary file is written, then the rename fails.
    fs::create_directories(home.file("work/target"));
    try {
        writeFileAtomically(home.file("work/target"), "data", 0600);
        FAIL() << "writing over a folder succeeded";
    } catch (const FileError& error) {
        EXPECT_NE(std::string(error.what()).find(home.file("work/target")), std::string::npos) << error.what();
    }
    EXPECT_TRUE(isDirectory(home.file("work/target")));
    EXPECT_EQ(folderEntries(home.file("work")), (std::vector<std::string>{"plain-file", "target"}));
}

// The folder's flush fails after the rename: that is a failed write too, and like one it
// leaves the old file (or none) in place, so that no caller deletes what the old one names.
TEST(FileSystemTest, FailedFolderFlushIsAFailedWriteAndPutsTheOldFileBack)
{
    struct Case {
        const char* name;
        std::optional<std::string> before;
    };
    for (const Case& c : {Case{"replacing a file", "old"}, Case{"making a new one", std::nullopt}}) {
        SCOPED_TRACE(c.name);
        TestSupport::TempHome home;
        const std::string folder = home.file("store");
        const std::string path = folder + "/installations.json";
        fs::create_directories(folder);
        if (c.before) {
            TestSupport::writeTestFile(path, *c.before, 0600);
        }
        const FaultInjection::FailingFolderFlush failing(folder);
        try {
            writeFileAtomically(path, "new", 0600);
            ADD_FAILURE() << "a write whose folder flush failed succeeded";
        } catch (const FileError& error) {
            EXPECT_EQ(std::string(error.what()), "Cannot flush to disk " + path + ": Input/output error");
        }
        EXPECT_GE(failing.failed(), 1);
        EXPECT_EQ(readFile(path), c.before);
        EXPECT_EQ(folderEntries(folder), c.before ? std::vector<std::string>{"installations.json"}
                                                  : std::vector<std::string>{});
        if (c.before) {
            EXPECT_EQ(modeOf(path), 0600u);
        }
    }
}

TEST(FileSystemTest, ReadFileIsAbsentForMissingFileAndFolder)
{
    TestSupport::TempHome home;
    EXPECT_EQ(readFile(home.file("missing")), std::nullopt);
    EXPECT_EQ(readFile(home.path()), std::nullopt);
    std::string big(200000, 'q');
    big[123456] = '\0';
    writeFileAtomically(home.file("big"), big);
    EXPECT_EQ(readFile(home.file("big")), big);
}

TEST(FileSystemTest, ReadFileIfExistsTellsMissingFromUnreadable)
{
    TestSupport::TempHome home;
    writeFileAtomically(home.file("plain"), "text");
    EXPECT_EQ(readFileIfExists(home.file("plain")), "text");
    EXPECT_EQ(readFileIfExists(home.file("missing")), std::nullopt);
    EXPECT_EQ(readFileIfExists(home.file("plain/below")), std::nullopt) << "a file on the way is no folder";

    // Something is there but cannot be read: an error, never "missing".
    writeFileAtomically(home.file("locked"), "secret");
    ::chmod(home.file("locked").c_str(), 0);
    const bool root = ::geteuid() == 0;  // root reads a file without permissions
    const struct {
        std::string path;
        FileError::Kind kind;
        bool applies;
    } cases[] = {
        {home.path(), FileError::Kind::failed, true},
        {"/proc/self/mem", FileError::Kind::failed, true},  // EIO at offset 0
        {home.file("locked"), FileError::Kind::permissionDenied, !root},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.path);
        if (!testCase.applies) {
            continue;
        }
        try {
            (void)readFileIfExists(testCase.path);
            ADD_FAILURE() << "read succeeded";
        } catch (const FileError& error) {
            EXPECT_EQ(error.kind(), testCase.kind);
            EXPECT_NE(std::string(error.what()).find(testCase.path), std::string::npos) << error.what();
        }
        EXPECT_EQ(readFile(testCase.path), std::nullopt) << "the lenient read still says absent";
    }
}

// Every file of ours is read one way: a regular file of the user's with one name, within
// the bound, found out without waiting on a FIFO or reading a device; the user's own link
// (a dotfile manager's) to such a file in a folder no one else can change is that file,
// and is what a write replaces. Any other link is refused, and none for a file the
// program acts on.
TEST(FileSystemTest, OwnFilesAreReadOnlyAsRegularFilesOfTheUsersAndThroughTheUsersLinks)
{
    TestSupport::TempHome home;
    const bool root = ::geteuid() == 0;
    const std::string kept = home.file("dotfiles/store.json");
    writeFileAtomically(home.file("store.json"), "0123456789", 0600);
    writeFileAtomically(kept, "kept by a dotfile manager", 0600);
    fs::create_symlink(kept, home.file("absolute link.json"));
    fs::create_symlink("dotfiles/store.json", home.file("relative link.json"));
    fs::create_symlink(home.file("absolute link.json"), home.file("link to a link.json"));
    fs::create_symlink("dotfiles/missing.json", home.file("dangling link.json"));
    fs::create_symlink("nowhere/store.json", home.file("link into no folder.json"));
    ASSERT_EQ(::mkfifo(home.file("fifo.json").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", home.file("zero.json"));
    fs::create_symlink(home.file("fifo.json"), home.file("link to a fifo.json"));
    writeFileAtomically(home.file("open/store.json"), "in a folder open to all", 0600);
    ASSERT_EQ(::chmod(home.file("open").c_str(), 0777), 0);
    fs::create_symlink(home.file("open/store.json"), home.file("link into an open folder.json"));
    writeFileAtomically(home.file("twice.json"), "two names", 0600);
    fs::create_hard_link(home.file("twice.json"), home.file("second name.json"));
    if (root) {
        writeFileAtomically(home.file("theirs.json"), "theirs", 0644);
        ASSERT_EQ(::chown(home.file("theirs.json").c_str(), 4242, 4242), 0);
        fs::create_symlink(home.file("theirs.json"), home.file("link to theirs.json"));
        fs::create_symlink(kept, home.file("their link.json"));
        ASSERT_EQ(::lchown(home.file("their link.json").c_str(), 4242, 4242), 0);
    }

    const struct {
        std::string name;
        OwnFileLink links;
        std::optional<std::string> contents;  ///< what is read; absent: nothing there
        std::string refusal;                  ///< in the error's text; empty: read
        std::string writtenAt;                ///< where ownFileWritePath writes
        bool rootOnly = false;
    } cases[] = {
        {"store.json", OwnFileLink::usersOwn, "0123456789", "", "store.json"},
        {"absolute link.json", OwnFileLink::usersOwn, "kept by a dotfile manager", "", "dotfiles/store.json"},
        {"relative link.json", OwnFileLink::usersOwn, "kept by a dotfile manager", "", "dotfiles/store.json"},
        {"missing.json", OwnFileLink::usersOwn, std::nullopt, "", "missing.json"},
        {"dangling link.json", OwnFileLink::usersOwn, std::nullopt, "", "dangling link.json"},
        {"link into no folder.json", OwnFileLink::usersOwn, std::nullopt, "", "link into no folder.json"},
        {"absolute link.json", OwnFileLink::refused, {}, "a symbolic link", "dotfiles/store.json"},
        {"link to a link.json", OwnFileLink::usersOwn, {}, "leads to another link", "link to a link.json"},
        {"fifo.json", OwnFileLink::usersOwn, {}, "not a regular file", "fifo.json"},
        {"link to a fifo.json", OwnFileLink::usersOwn, {}, "not a regular file", "link to a fifo.json"},
        {"zero.json", OwnFileLink::usersOwn, {}, "not a regular file", "zero.json"},
        {"", OwnFileLink::usersOwn, {}, "Is a directory", ""},
        {"link into an open folder.json", OwnFileLink::usersOwn, {}, "others can write to it",
         "link into an open folder.json"},
        {"second name.json", OwnFileLink::usersOwn, {}, "another name (a hard link)", "second name.json"},
        {"theirs.json", OwnFileLink::usersOwn, {}, "owned by another user", "theirs.json", true},
        {"link to theirs.json", OwnFileLink::usersOwn, {}, "owned by another user", "link to theirs.json", true},
        {"their link.json", OwnFileLink::usersOwn, {}, "a symbolic link another user owns", "their link.json", true},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name + (testCase.links == OwnFileLink::refused ? " (no link)" : ""));
        if (testCase.rootOnly && !root) {
            continue;  // only root can give a file to another user
        }
        const std::string path = testCase.name.empty() ? home.path() : home.file(testCase.name);
        EXPECT_EQ(ownFileWritePath(path), testCase.name.empty() ? home.path() : home.file(testCase.writtenAt));
        if (testCase.refusal.empty()) {
            EXPECT_EQ(readOwnRegularFileIfExists(path, 100, testCase.links), testCase.contents);
            continue;
        }
        try {
            (void)readOwnRegularFileIfExists(path, 100, testCase.links);
            ADD_FAILURE() << "read succeeded";
        } catch (const FileError& error) {
            // The file, or for a refused folder on the way the folder and what to change.
            const std::string named = testCase.refusal.starts_with("others") ? home.file("open") : path;
            EXPECT_NE(std::string(error.what()).find(named), std::string::npos) << error.what();
            EXPECT_NE(std::string(error.what()).find(testCase.refusal), std::string::npos) << error.what();
        }
    }
    // The bound holds behind a link too.
    for (const std::string name : {"store.json", "absolute link.json"}) {
        SCOPED_TRACE(name);
        try {
            (void)readOwnRegularFileIfExists(home.file(name), 9);
            ADD_FAILURE() << "read succeeded";
        } catch (const FileError& error) {
            EXPECT_NE(std::string(error.what()).find("larger than 9 bytes"), std::string::npos) << error.what();
        }
    }
    ASSERT_EQ(::chmod(home.file("open").c_str(), 0755), 0);
}

TEST(FileSystemTest, CreateDirectoriesMakesParentsWithExactMode)
{
    TestSupport::TempHome home;
    createDirectories(home.file("x/y/z"), 0700);
    EXPECT_TRUE(isDirectory(home.file("x/y/z")));
    EXPECT_EQ(modeOf(home.file("x")), 0700u);
    EXPECT_EQ(modeOf(home.file("x/y/z")), 0700u);
    createDirectories(home.file("x/y/z/"));  // already there: fine

    TestSupport::writeTestFile(home.file("file"), "");
    EXPECT_THROW(createDirectories(home.file("file/sub")), FileError);
}

// Our own folders are made with a fixed mode whatever the umask; one that is there keeps
// the mode its owner gave it, also behind the user's own link (a folder on another disk).
// One that others can write to is refused, ours too, with the line that says what to
// change, and a folder another user than root owns is refused for every use.
TEST(FileSystemTest, OwnFoldersGetTheirModeAndOthersWritableOnesAreRefused)
{
    TestSupport::TempHome home;
    const mode_t savedMask = ::umask(0);
    ensureOwnFolder(home.file("new/private"), 0700);
    ::umask(savedMask);
    EXPECT_EQ(modeOf(home.file("new")), 0755u);
    EXPECT_EQ(modeOf(home.file("new/private")), 0700u);

    const uid_t other = ::geteuid() == 0 ? 4242 : ::geteuid();
    const auto shared = OtherOwner::acceptedWhenClosed;
    const auto privateOnly = OtherOwner::refused;
    const struct {
        std::string name;
        mode_t before;
        bool othersOwnIt;
        bool throughLink;
        OtherOwner otherOwner;
        mode_t wanted;
        std::optional<mode_t> after;  ///< absent: refused
    } cases[] = {
        {"ours, open to all", 0777, false, false, shared, 0700, std::nullopt},
        {"ours, sticky and open to all", 01777, false, false, shared, 0700, std::nullopt},
        {"ours, our own group may write", 0775, false, false, shared, 0755, 0775},
        {"ours, wider than asked", 0750, false, false, privateOnly, 0700, 0750},
        {"ours, set-group-id", 02755, false, false, shared, 0755, 02755},
        {"ours, tighter than asked", 0700, false, false, shared, 0755, 0700},
        {"ours behind our link, open to all", 0777, false, true, privateOnly, 0700, std::nullopt},
        {"ours behind our link, already right", 0755, false, true, shared, 0755, 0755},
        {"another's, others may write", 0777, true, false, shared, 0755, std::nullopt},
        {"another's, only its owner writes", 0755, true, false, shared, 0700, std::nullopt},
        {"another's, for a private folder", 0755, true, false, privateOnly, 0700, std::nullopt},
        {"another's behind a link", 0755, true, true, shared, 0755, std::nullopt},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        if (testCase.othersOwnIt && other == ::geteuid()) {
            continue;  // only root can give a folder away
        }
        const std::string folder = home.file("targets/" + testCase.name);
        fs::create_directories(folder);
        ASSERT_EQ(::chmod(folder.c_str(), testCase.before), 0);
        if (testCase.othersOwnIt) {
            ASSERT_EQ(::chown(folder.c_str(), other, other), 0);
        }
        const std::string used = testCase.throughLink ? home.file(testCase.name) : folder;
        if (testCase.throughLink) {
            fs::create_directory_symlink(folder, used);
        }
        if (testCase.after) {
            ensureOwnFolder(used, testCase.wanted, testCase.otherOwner);
            EXPECT_EQ(modeOf(folder), *testCase.after);
        } else {
            for (const bool creates : {true, false}) {
                try {
                    if (creates) {
                        ensureOwnFolder(used, testCase.wanted, testCase.otherOwner);
                    } else {
                        (void)checkOwnFolder(used, testCase.otherOwner);
                    }
                    ADD_FAILURE() << "taken";
                } catch (const FileError& error) {
                    EXPECT_EQ(error.kind(), FileError::Kind::refused);
                    if (!testCase.othersOwnIt) {
                        EXPECT_EQ(std::string(error.what()),
                                  "Refusing " + used + ": others can write to it (chmod o-w " + used + ")");
                    }
                }
            }
            EXPECT_EQ(modeOf(folder), testCase.before);
        }
        EXPECT_EQ(fs::is_symlink(used), testCase.throughLink);
    }
    TestSupport::writeTestFile(home.file("file"), "");
    fs::create_symlink(home.file("file"), home.file("link to a file"));
    fs::create_symlink(home.file("nowhere"), home.file("dangling link"));
    for (const char* name : {"file", "link to a file", "dangling link"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(ensureOwnFolder(home.file(name), 0700), FileError);
    }
    EXPECT_FALSE(fs::exists(home.file("nowhere")));
}

// The way to a folder of ours is judged as well as the folder: a folder above it that
// another user owns or can write to, or a link another user owns, lets that user swap
// what we reach, so the folder is refused with a line naming the one at fault. The
// sticky bit closes only a folder of root's outside the home folder (the temporary
// folder): in the home folder it lets others add names where ours are made. Usual homes
// and a sticky temporary folder keep working.
TEST(FileSystemTest, OwnFoldersAreReachedOnlyThroughWhatNoOtherUserCanChange)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a folder or a link to another user";
    }
    constexpr uid_t other = 4242;
    TestSupport::TempHome home;
    const std::string outside = home.path() + " outside";  // beside the home, in the temporary folder
    const struct {
        std::string name;
        mode_t aboveMode;
        bool outsideHome;       ///< `above` lies outside the home folder
        bool othersOwnAbove;
        bool othersOwnLink;     ///< the folder is reached through a link another user owns
        bool linkLeadsAbove;    ///< the user's own link leads to a folder under `above`
        std::optional<std::string> refusal;  ///< what the line says; absent: taken
    } cases[] = {
        {"home 0755", 0755, false, false, false, false, std::nullopt},
        {"home 0750", 0750, false, false, false, false, std::nullopt},
        {"home 0700", 0700, false, false, false, false, std::nullopt},
        {"sticky, open to all, outside the home", 01777, true, false, false, false, std::nullopt},
        {"sticky, open to all, in the home", 01777, false, false, false, false, "(chmod o-w "},
        {"open to all", 0777, false, false, false, false, "(chmod o-w "},
        {"open to all, outside the home", 0777, true, false, false, false, "(chmod o-w "},
        {"another user's", 0755, false, true, false, false, "another user owns "},
        {"another user's link", 0755, false, false, true, false, "another user owns the link "},
        {"our link into a folder open to all", 0777, false, false, false, true, "(chmod o-w "},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const std::string above = testCase.outsideHome ? outside + "/" + testCase.name : home.file(testCase.name);
        fs::create_directories(above + "/public");
        ASSERT_EQ(::chmod((above + "/public").c_str(), 0777), 0);
        ASSERT_EQ(::chmod(above.c_str(), testCase.aboveMode), 0);
        if (testCase.othersOwnAbove) {
            ASSERT_EQ(::chown(above.c_str(), other, other), 0);
        }
        std::string used = above + "/Varn";
        if (testCase.othersOwnLink || testCase.linkLeadsAbove) {
            used = home.file(testCase.name + " link");
            fs::create_directory_symlink(above + "/public", used);
            if (testCase.othersOwnLink) {
                ASSERT_EQ(::lchown(used.c_str(), other, other), 0);
            }
        }
        if (!testCase.refusal) {
            ensureOwnFolder(used, 0700, OtherOwner::refused);
            EXPECT_TRUE(checkOwnFolder(used, OtherOwner::refused));
            continue;
        }
        for (const bool creates : {true, false}) {
            try {
                if (creates) {
                    ensureOwnFolder(used, 0700, OtherOwner::refused);
                } else {
                    (void)checkOwnFolder(used, OtherOwner::refused);
                }
                ADD_FAILURE() << "taken" << (creates ? " to be made" : " as found");
            } catch (const FileError& error) {
                const std::string line = error.what();
                EXPECT_EQ(line.rfind("Refusing " + used + ": ", 0), 0u) << line;
                EXPECT_NE(line.find(*testCase.refusal), std::string::npos) << line;
                EXPECT_EQ(line.find('\n'), std::string::npos) << line;
                EXPECT_EQ(error.kind(), FileError::Kind::refused);
                // The same facts apart, for saying them in another language.
                ASSERT_NE(error.refusal(), nullptr);
                EXPECT_EQ(error.refusal()->path, used);
                EXPECT_EQ(FileError(*error.refusal()).what(), line);
            }
        }
        EXPECT_FALSE(fs::exists(above + "/Varn"));
        EXPECT_EQ(modeOf(above + "/public"), 0777u);
    }
    fs::remove_all(outside);
}

// The temporary folder is where others add names of their own beside ours; it holds ours
// only where they cannot move or remove them: root's sticky folder outside the home folder
// (as /tmp) or a closed folder of the user's. Anywhere else (open to all, shared with a
// group, a sticky folder another user owns, a sticky folder of ours in the home) it is
// refused with the one line that says why, and the folder it hands over is the one judged.
TEST(FileSystemTest, AFolderThatHoldsOursIsTakenOnlyWhereOthersCannotMoveOurNames)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a folder to another user or to a group";
    }
    constexpr uid_t otherUser = 4242;
    constexpr gid_t sharedGroup = 4243;
    if (::getgrgid(sharedGroup) != nullptr) {
        GTEST_SKIP() << "needs group 4243 to be unknown";
    }
    TestSupport::TempHome home;
    const std::string outside = home.path() + " outside";  // beside the home, in the temporary folder
    const struct {
        std::string name;
        mode_t mode;
        bool outsideHome;
        uid_t owner;
        gid_t group;
        std::optional<std::string> refusal;  ///< the line's ending; absent: taken
    } cases[] = {
        {"root's sticky outside the home", 01777, true, 0, 0, std::nullopt},
        {"ours closed", 0700, false, 0, 0, std::nullopt},
        {"ours for all to read", 0755, true, 0, 0, std::nullopt},
        {"open to all", 0777, false, 0, 0, ": others can write to it (chmod o-w X)"},
        {"open to all outside the home", 0777, true, 0, 0, ": others can write to it (chmod o-w X)"},
        {"shared with a group", 02775, false, 0, sharedGroup, ": others can write to it (chmod g-w X)"},
        {"sticky in the home", 01777, false, 0, 0, ": others can write to it (chmod o-w X)"},
        {"sticky, another user's", 01777, true, otherUser, otherUser, ": another user owns it"},
        {"closed, another user's", 0700, true, otherUser, otherUser, ": another user owns it"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const std::string folder = (testCase.outsideHome ? outside : home.path()) + "/" + testCase.name;
        fs::create_directories(folder);
        ASSERT_EQ(::chown(folder.c_str(), testCase.owner, testCase.group), 0);
        ASSERT_EQ(::chmod(folder.c_str(), testCase.mode), 0);
        if (!testCase.refusal) {
            const UniqueFd opened = openHoldingFolder(folder);
            ASSERT_TRUE(opened.valid());
            struct stat judged {};
            struct stat named {};
            ASSERT_EQ(::fstat(opened.get(), &judged), 0);
            ASSERT_EQ(::stat(folder.c_str(), &named), 0);
            EXPECT_EQ(judged.st_ino, named.st_ino);
            continue;
        }
        std::string ending = *testCase.refusal;
        if (const std::size_t at = ending.find('X'); at != std::string::npos) {
            ending.replace(at, 1, folder);
        }
        try {
            (void)openHoldingFolder(folder);
            ADD_FAILURE() << "taken";
        } catch (const FileError& error) {
            EXPECT_EQ(std::string(error.what()), "Refusing " + folder + ending);
            EXPECT_EQ(error.kind(), FileError::Kind::refused);
            ASSERT_NE(error.refusal(), nullptr);
            EXPECT_EQ(FileError(*error.refusal()).what(), std::string(error.what()));
        }
        EXPECT_EQ(modeOf(folder), testCase.mode);
    }
    EXPECT_FALSE(openHoldingFolder(home.file("gone")).valid());
    fs::remove_all(outside);
}

// A group or an access list that lets another user write is as open as others' write:
// a folder above ours, ours itself or one on the way to a program is refused with what
// to change, with the sticky bit too. The user's private group, an entry for the user and
// one the mask leaves without write are taken.
TEST(FileSystemTest, AGroupOrAnAccessListLettingAnotherUserWriteCountsAsOthers)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a folder to another user's group or access";
    }
    constexpr uid_t otherUser = 4242;
    constexpr gid_t sharedGroup = 4243;  // no database names it: no one can prove it private
    const gid_t ownGroup = ::getegid();
    // getgrgid answers in one buffer: each answer is read before the next lookup.
    const bool sharedGroupKnown = ::getgrgid(sharedGroup) != nullptr;
    const struct group* own = ::getgrgid(ownGroup);
    if (sharedGroupKnown || own == nullptr || own->gr_mem[0] != nullptr) {
        GTEST_SKIP() << "needs root's own group to list no one and group 4243 to be unknown";
    }
    using TestSupport::AccessEntry;
    const AccessEntry theirs{AccessEntry::Kind::user, otherUser};
    TestSupport::TempHome home;
    const struct {
        std::string name;
        mode_t mode;
        gid_t group;
        std::vector<AccessEntry> entries;
        bool maskWrites;
        std::optional<std::string> remedy;  ///< with X for the folder; absent: taken
    } cases[] = {
        {"our private group may write", 0775, ownGroup, {}, true, std::nullopt},
        {"a shared group may read", 0755, sharedGroup, {}, true, std::nullopt},
        {"a shared group may write", 0775, sharedGroup, {}, true, "chmod g-w X"},
        {"a shared group and others may write", 0777, sharedGroup, {}, true, "chmod go-w X"},
        {"sticky, a shared group may write", 01775, sharedGroup, {}, true, "chmod g-w X"},
        {"an entry lets another user write", 0755, ownGroup, {theirs}, true, "setfacl -x u:4242 X"},
        {"entries let a shared group and another user write",
         0755,
         ownGroup,
         {{AccessEntry::Kind::group, sharedGroup}, theirs},
         true,
         "setfacl -x u:4242,g:4243 X"},
        {"a shared group and an entry", 0775, sharedGroup, {theirs}, true, "chmod g-w X; setfacl -x u:4242 X"},
        {"the mask takes another user's write", 0755, ownGroup, {theirs}, false, std::nullopt},
        {"an entry that only reads", 0755, ownGroup, {{AccessEntry::Kind::user, otherUser, false}}, true, std::nullopt},
        {"entries for the user and the private group",
         0755,
         ownGroup,
         {{AccessEntry::Kind::user, ::geteuid()}, {AccessEntry::Kind::group, ownGroup}},
         true,
         std::nullopt},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const std::string folder = home.file(testCase.name);
        const std::string program = folder + "/run";
        fs::create_directories(folder + "/Varn");
        TestSupport::writeTestFile(program, "", 0755);
        ASSERT_EQ(::chown(folder.c_str(), 0, testCase.group), 0);
        ASSERT_EQ(::chmod(folder.c_str(), testCase.mode), 0);
        if (!testCase.entries.empty() && !TestSupport::setAccessList(folder, testCase.entries, testCase.maskWrites)) {
            GTEST_SKIP() << "this file system keeps no access lists";
        }
        // `named` as the line names what others can write to, `subject` its path.
        const auto expectRefused = [](const std::function<void()>& use, const std::optional<std::string>& expected,
                                      const std::string& path, const std::string& named, const std::string& subject) {
            if (!expected) {
                EXPECT_NO_THROW(use()) << path;
                return;
            }
            std::string remedy = *expected;
            for (std::size_t at = 0; (at = remedy.find('X', at)) != std::string::npos; at += subject.size()) {
                remedy.replace(at, 1, subject);
            }
            try {
                use();
                ADD_FAILURE() << "taken: " << path;
            } catch (const FileError& error) {
                EXPECT_EQ(std::string(error.what()),
                          "Refusing " + path + ": others can write to " + named + " (" + remedy + ")");
                EXPECT_EQ(error.kind(), FileError::Kind::refused);
            }
        };
        // The folder above ours, ours itself and a folder on the way to a program.
        const std::optional<std::string>& remedy = testCase.remedy;
        expectRefused([&] { ensureOwnFolder(folder + "/Varn", 0700, OtherOwner::refused); }, remedy, folder + "/Varn",
                      folder, folder);
        expectRefused([&] { (void)checkOwnFolder(folder, OtherOwner::refused); }, remedy, folder, "it", folder);
        expectRefused([&] { requireClosedToOthers(program, folder); }, remedy, program, folder, folder);
        ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
        ASSERT_EQ(::chown(program.c_str(), 0, testCase.group), 0);
        ASSERT_EQ(::chmod(program.c_str(), testCase.mode & 0777), 0);
        if (!testCase.entries.empty()) {
            ASSERT_TRUE(TestSupport::setAccessList(program, testCase.entries, testCase.maskWrites));
        }
        // The program itself.
        expectRefused([&] { requireClosedToOthers(program, folder); }, remedy, program, program, program);
    }
}

// A check that cannot be finished refuses, for every use, with the system's reason: an
// access list that cannot be read (no /proc), a folder on the way that cannot be looked
// in, a folder that cannot be opened. Owner first: another user's folder is refused as
// theirs before it is opened, whatever it lets us see.
TEST(FileSystemTest, AFolderThatCannotBeCheckedIsRefused)
{
    TestSupport::TempHome home;
    const std::string folder = home.file("folder");
    const std::string program = folder + "/run";
    TestSupport::writeTestFile(program, "", 0755);
    const auto expectRefusal = [](const std::function<void()>& use, const std::string& line) {
        try {
            use();
            ADD_FAILURE() << "taken; expected " << line;
        } catch (const FileError& error) {
            EXPECT_EQ(std::string(error.what()), line);
            EXPECT_EQ(error.kind(), FileError::Kind::refused);
        }
    };
    const auto made = [&] { ensureOwnFolder(folder + "/Varn", 0700, OtherOwner::refused); };
    const auto found = [&] { (void)checkOwnFolder(folder, OtherOwner::refused); };
    const auto onTheWay = [&] { requireClosedToOthers(program, folder); };
    const std::string denied = " (Permission denied)";
    {
        SCOPED_TRACE("no /proc: the access list of a group-writable folder cannot be read");
        ASSERT_EQ(::chmod(folder.c_str(), 0775), 0);
        const FaultInjection::NoProcFileSystem noProc;
        const std::string why = ": cannot check " + folder + " (No such file or directory)";
        expectRefusal(made, "Refusing " + folder + "/Varn" + why);
        expectRefusal(found, "Refusing " + folder + why);
        expectRefusal(onTheWay, "Refusing " + program + why);
    }
    const TestSupport::PermissionBitsObeyed bitsHold;
    {
        SCOPED_TRACE("a folder that cannot be looked in");
        ASSERT_EQ(::chmod(folder.c_str(), 0600), 0);
        expectRefusal(made, "Refusing " + folder + "/Varn: cannot check " + folder + denied);
        expectRefusal(onTheWay, "Refusing " + program + ": cannot check " + program + denied);
    }
    {
        SCOPED_TRACE("a folder that cannot be opened");
        ASSERT_EQ(::chmod(folder.c_str(), 0300), 0);
        expectRefusal(found, "Refusing " + folder + ": cannot check " + folder + denied);
    }
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    EXPECT_FALSE(fs::exists(folder + "/Varn"));
    if (::geteuid() == 0) {
        SCOPED_TRACE("another user's folder that only they can open");
        const std::string theirs = home.file("theirs");
        fs::create_directories(theirs);
        ASSERT_EQ(::chown(theirs.c_str(), 4242, 4242), 0);
        ASSERT_EQ(::chmod(theirs.c_str(), 0711), 0);
        for (const OtherOwner otherOwner : {OtherOwner::acceptedWhenClosed, OtherOwner::refused}) {
            expectRefusal([&] { (void)checkOwnFolder(theirs, otherOwner); },
                          "Refusing " + theirs + ": another user owns it");
            expectRefusal([&] { ensureOwnFolder(theirs, 0755, otherOwner); },
                          "Refusing " + theirs + ": another user owns it");
        }
    }
}

// One command judges many folders by one reading of the account database: with many
// thousand accounts, reading it for each group-writable folder would cost more than the
// command's work.
TEST(FileSystemTest, TheAccountDatabaseIsReadOnceForManyFolders)
{
    TestSupport::TempHome home;
    const FaultInjection::PasswordDatabaseWalks walks;
    for (int index = 0; index < 4; ++index) {
        const std::string folder = home.file("shared " + std::to_string(index));
        fs::create_directories(folder);
        ASSERT_EQ(::chmod(folder.c_str(), 0775), 0);
        try {
            (void)checkOwnFolder(folder, OtherOwner::acceptedWhenClosed);
        } catch (const FileError& error) {
            EXPECT_EQ(error.kind(), FileError::Kind::refused) << error.what();  // the verdict is not what counts here
        }
    }
    EXPECT_LE(walks.count(), 1);
}

// A folder we make is opened from its parent without following a link: one swapped for
// a link as it is made sends nothing to where the link leads.
TEST(FileSystemTest, AFolderSwappedForALinkAsItIsMadeChangesNothingElsewhere)
{
    TestSupport::TempHome home;
    fs::create_directories(home.file("public"));
    ASSERT_EQ(::chmod(home.file("public").c_str(), 0777), 0);
    {
        const FaultInjection::FolderSwappedForLink swap("Varn", home.file("public"));
        EXPECT_THROW(ensureOwnFolder(home.file("support/Varn"), 0700, OtherOwner::refused), FileError);
    }
    EXPECT_EQ(modeOf(home.file("public")), 0777u);
}

TEST(FileSystemTest, ExistenceQueries)
{
    TestSupport::TempHome home;
    TestSupport::writeTestFile(home.file("tool"), "#!/bin/sh\n", 0755);
    TestSupport::writeTestFile(home.file("text"), "", 0644);
    fs::create_directories(home.file("folder"));
    fs::create_symlink(home.file("folder"), home.file("folder-link"));
    fs::create_symlink(home.file("nowhere"), home.file("dangling"));

    struct Case {
        std::string name;
        bool exists;
        bool directory;
        bool executable;
        bool existsThroughLinks;
    };
    const std::vector<Case> cases = {
        {"tool", true, false, true, true},
        {"text", true, false, false, true},
        {"folder", true, true, false, true},
        {"folder-link", true, true, false, true},
        {"dangling", true, false, false, false},
        {"missing", false, false, false, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const std::string path = home.file(testCase.name);
        EXPECT_EQ(fileExists(path), testCase.exists);
        EXPECT_EQ(isDirectory(path), testCase.directory);
        EXPECT_EQ(isExecutableFile(path), testCase.executable);
        EXPECT_EQ(pathExists(path), testCase.existsThroughLinks);
    }
}

TEST(FileSystemTest, ExclusiveLocksSerializeReadModifyWrite)
{
    TestSupport::TempHome home;
    const std::string counter = home.file("state/counter");
    const std::string lockPath = counter + ".lock";
    writeFileAtomically(counter, "0");

    constexpr int threads = 4;
    constexpr int rounds = 25;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            for (int i = 0; i < rounds; ++i) {
                FileLock lock(lockPath, FileLock::Mode::exclusive);
                const int value = std::stoi(readFile(counter).value_or("0"));
                std::this_thread::yield();
                writeFileAtomically(counter, std::to_string(value + 1));
            }
        });
    }
    for (auto& worker : workers) {
        worker.join();
    }
    EXPECT_EQ(readFile(counter), std::to_string(threads * rounds));
    EXPECT_EQ(modeOf(lockPath), 0600u);
}

TEST(FileSystemTest, SharedLocksCoexistAndExclusiveWaitsForThem)
{
    TestSupport::TempHome home;
    const std::string lockPath = home.file("settings.json.lock");
    std::optional<FileLock> reader(std::in_place, lockPath, FileLock::Mode::shared);

    auto secondReader = std::async(std::launch::async, [&] { FileLock lock(lockPath, FileLock::Mode::shared); });
    ASSERT_EQ(secondReader.wait_for(std::chrono::seconds(30)), std::future_status::ready);

    std::atomic<bool> writerHolds = false;
    auto writer = std::async(std::launch::async, [&] {
        FileLock lock(lockPath, FileLock::Mode::exclusive);
        writerHolds = true;
    });
    EXPECT_EQ(writer.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    EXPECT_FALSE(writerHolds);
    reader.reset();
    ASSERT_EQ(writer.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_TRUE(writerHolds);
}

TEST(FileSystemTest, LockWaitLimitRunsOutWhileHeldAndIsMetOnceFree)
{
    TestSupport::TempHome home;
    const std::string lockPath = home.file("store.json.lock");
    std::optional<FileLock> holder(std::in_place, lockPath, FileLock::Mode::exclusive);

    const auto started = std::chrono::steady_clock::now();
    try {
        FileLock waiter(lockPath, FileLock::Mode::exclusive, 0600, std::chrono::milliseconds(200));
        FAIL() << "the lock was taken while held";
    } catch (const FileError& error) {
        EXPECT_EQ(error.kind(), FileError::Kind::lockTimedOut);
        EXPECT_NE(std::string(error.what()).find(lockPath), std::string::npos);
    }
    // The holder never lets go, so only the limit ended the wait; the upper bound only
    // catches a wait of another order than the limit.
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_GE(waited, std::chrono::milliseconds(200));
    EXPECT_LT(waited, std::chrono::seconds(20));

    auto later = std::async(std::launch::async, [&] {
        FileLock waiter(lockPath, FileLock::Mode::exclusive, 0600, std::chrono::seconds(40));
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // most likely waiting by now; either way it must get it
    holder.reset();
    ASSERT_EQ(later.wait_for(std::chrono::seconds(50)), std::future_status::ready);
    EXPECT_NO_THROW(later.get());
}

TEST(FileSystemTest, LockFileInMissingFolderIsCreated)
{
    TestSupport::TempHome home;
    { FileLock lock(home.file("new/folder/x.lock"), FileLock::Mode::exclusive, 0644); }
    EXPECT_EQ(modeOf(home.file("new/folder/x.lock")), 0644u);
    TestSupport::writeTestFile(home.file("blocker"), "");
    try {
        FileLock lock(home.file("blocker/x.lock"), FileLock::Mode::shared);
        FAIL() << "a lock under a file was created";
    } catch (const FileError& error) {
        EXPECT_EQ(error.kind(), FileError::Kind::failed);  // ENOTDIR
    }

}

TEST(FileSystemTest, StandardizedPathFollowsPlatformRules)
{
    TestSupport::TempHome home;
    const std::string h = home.path();
    fs::create_directories(h + "/real/inner");
    fs::create_symlink(h + "/real/inner", h + "/link");
    const std::string realHome = fs::canonical(h).string();
    ASSERT_TRUE(fs::exists("/tmp"));
    ASSERT_FALSE(fs::exists("/nonexistent-xyz"));

    struct Case {
        std::string input;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"~", h},
        {"~/", h},
        {"~/a/../b", h + "/b"},
        {"~/Apps/", h + "/Apps"},
        {"/a/./b//c/", "/a/b/c"},
        // "/private/x" and "/x" are different trees here: no prefix is dropped.
        {"/private/tmp", "/private/tmp"},
        {"/private/tmp/", "/private/tmp"},
        {"/private" + h + "/real", "/private" + h + "/real"},
        {"/private/nonexistent-xyz", "/private/nonexistent-xyz"},
        {"/private", "/private"},
        {"/privatex/tmp", "/privatex/tmp"},
        {"a/..", "a/.."},
        {"a//b/./c/", "a/b/c"},
        {"./a/../b", "a/../b"},
        {".", "."},
        {"/..", "/"},
        {"/a/b/../../../c", "/c"},
        {"/", "/"},
        {"//", "/"},
        {"", ""},
        {"~other/x", "~other/x"},
        {"/a/~/b", "/a/~/b"},
        {h + "/link/../sibling", realHome + "/real/sibling"},  // ".." of a link is its target's parent
        {h + "/real/inner/../x", h + "/real/x"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.input);
        EXPECT_EQ(standardizedPath(testCase.input), testCase.expected);
    }
}

TEST(FileSystemTest, ExpandTildeOnlyTouchesLeadingHomeReference)
{
    TestSupport::TempHome home;
    EXPECT_EQ(expandTilde("~"), home.path());
    EXPECT_EQ(expandTilde("~/x/y"), home.path() + "/x/y");
    EXPECT_EQ(expandTilde("~x"), "~x");
    EXPECT_EQ(expandTilde("/~/x"), "/~/x");
    EXPECT_EQ(expandTilde("a~"), "a~");
    EXPECT_EQ(expandTilde(""), "");
}

TEST(FileSystemTest, ExpandTildeTakesNamedUsersFromPasswordDatabase)
{
    TestSupport::TempHome home;  // HOME differs from every password-database folder
    const passwd* own = getpwuid(getuid());
    ASSERT_NE(own, nullptr);
    const std::string user = own->pw_name;
    const std::string userHome = own->pw_dir;
    ASSERT_NE(userHome, home.path());

    EXPECT_EQ(expandTilde("~" + user), userHome);
    EXPECT_EQ(expandTilde("~" + user + "/"), userHome);
    EXPECT_EQ(expandTilde("~" + user + "/a/b"), userHome + "/a/b");
    EXPECT_EQ(standardizedPath("~" + user + "/a/./b/"), standardizedPath(userHome + "/a/b"));
    // A name the database does not know leaves the text alone, with or without a rest.
    for (const std::string unknown : {"~no-such-user-dorvale", "~no-such-user-dorvale/a/b"}) {
        SCOPED_TRACE(unknown);
        EXPECT_EQ(expandTilde(unknown), unknown);
    }
}

TEST(FileSystemTest, PathComponentHelpers)
{
    struct Case {
        std::string path;
        std::string last;
        std::string parent;
    };
    const std::vector<Case> cases = {
        {"/a/b/c", "c", "/a/b"},
        {"/a/b/c/", "c", "/a/b"},
        {"/a", "a", "/"},
        {"/", "", "/"},
        {"a", "a", ""},
        {"a/b", "b", "a"},
        {"a//b", "b", "a"},
        {"", "", ""},
        {"/x.app/Contents", "Contents", "/x.app"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.path);
        EXPECT_EQ(lastPathComponent(testCase.path), testCase.last);
        EXPECT_EQ(deletingLastPathComponent(testCase.path), testCase.parent);
    }

    struct JoinCase {
        std::string base;
        std::string component;
        std::string expected;
    };
    const std::vector<JoinCase> joins = {
        {"/a", "b", "/a/b"},
        {"/a/", "b", "/a/b"},
        {"/a", "/b", "/a/b"},
        {"/a//", "//b//", "/a/b"},
        {"/", "b", "/b"},
        {"", "b", "b"},
        {"/a", "", "/a"},
        {"/a", ".local/share", "/a/.local/share"},
        {"/a", "x//y/", "/a/x/y"},
    };
    for (const auto& join : joins) {
        SCOPED_TRACE(join.base + " + " + join.component);
        EXPECT_EQ(appendingPathComponent(join.base, join.component), join.expected);
    }
}

TEST(FileSystemTest, FileStampTellsAReplacedFileApart)
{
    TestSupport::TempHome home;
    const std::string path = home.file("stamped.json");
    EXPECT_EQ(fileStamp(path), std::nullopt);

    writeFileAtomically(path, "12345");
    const auto first = fileStamp(path);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->size, 5);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(first->inode, info.st_ino);
    EXPECT_DOUBLE_EQ(first->modificationTime,
                     static_cast<double>(info.st_mtim.tv_sec) + static_cast<double>(info.st_mtim.tv_nsec) / 1e9);

    // Same size, possibly the same tick: the atomic replacement still shows.
    writeFileAtomically(path, "54321");
    const auto second = fileStamp(path);
    ASSERT_TRUE(second.has_value());
    EXPECT_NE(second->inode, first->inode);
    EXPECT_NE(second, first);
}

TEST(FileSystemTest, StrictContainmentNeedsTheFolderAndOneSlash)
{
    struct Case {
        std::string path;
        std::string folder;
        bool inside;
    };
    const std::vector<Case> cases = {
        {"/a/b", "/a", true},
        {"/a/b/c", "/a", true},
        {"/a", "/a", false},          // the folder itself
        {"/a/", "/a", false},
        {"/ab", "/a", false},         // a sibling sharing the prefix
        {"/a-other/x", "/a", false},
        {"/b/a/x", "/a", false},
        {"/x", "/", true},            // the root already ends in "/"
        {"/", "/", false},
        {"/x", "", false},            // no folder contains anything
        {"a/b", "a", true},
        {"/A/b", "/a", false},        // case counts
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.path + " in " + testCase.folder);
        EXPECT_EQ(isStrictlyInside(testCase.path, testCase.folder), testCase.inside);
    }
}

TEST(FileSystemTest, MoveWithoutReplacingNeverOverwrites)
{
    TestSupport::TempHome home;
    TestSupport::writeTestFile(home.file("a"), "new");
    TestSupport::writeTestFile(home.file("b"), "kept");
    try {
        moveItemWithoutReplacing(home.file("a"), home.file("b"));
        ADD_FAILURE() << "moved over an existing file";
    } catch (const FileError& error) {
        EXPECT_NE(std::string(error.what()).find("File exists"), std::string::npos) << error.what();
    }
    EXPECT_EQ(readFile(home.file("b")), "kept");
    EXPECT_EQ(readFile(home.file("a")), "new");

    moveItemWithoutReplacing(home.file("a"), home.file("c"));
    EXPECT_EQ(readFile(home.file("c")), "new");
    EXPECT_FALSE(fileExists(home.file("a")));
    EXPECT_THROW(moveItemWithoutReplacing(home.file("a"), home.file("d")), FileError);

    replaceItem(home.file("c"), home.file("b"));
    EXPECT_EQ(readFile(home.file("b")), "new");
    EXPECT_FALSE(fileExists(home.file("c")));
    EXPECT_THROW(replaceItem(home.file("c"), home.file("b")), FileError);
    EXPECT_EQ(readFile(home.file("b")), "new");
}
