// A folder that another user can write to through a shared group or an access list is
// theirs to swap as much as one open to all: while that user swaps the install or support
// folder for their own in a loop, every command is refused with the one line and what to
// change, their program never starts and the vault is never asked.

#include "StoreFixture.h"

#include "AccessList.h"
#include "ChildProcess.h"
#include "FolderSwapper.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/PropertyList.h"

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <optional>
#include <utility>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

using namespace DorvaleCLITest;
namespace fs = std::filesystem;

namespace {

class SharedFoldersTest : public StoreToolTest {};

constexpr const char* runPlist = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>CFBundleExecutable</key><string>run</string></dict></plist>
)";

std::string program(const std::string& marker)
{
    return "#!/bin/sh\ntouch '" + marker + "'\n";
}

// The folder another user swaps for their own, how they were let into the folder above it,
// and the command that meets it.
struct SwappedFolder {
    const char* name;
    bool inSupport;     ///< the support folder, else the install folder
    bool throughGroup;  ///< else through an access-list entry for that user
    std::vector<std::string> arguments;
};

const SwappedFolder swappedFolders[] = {
    {"InstallFolderThroughASharedGroup", false, true, {"software", "open", "1"}},
    {"InstallFolderThroughAnAccessList", false, false, {"software", "open", "1"}},
    {"SupportFolderThroughASharedGroup", true, true, {"software", "list", "--all"}},
};

void PrintTo(const SwappedFolder& swapped, std::ostream* stream)
{
    *stream << swapped.name;
}

// Each folder is a test of its own: every run of the tool costs a second or more under the
// sanitizers, and a busy machine multiplies that.
class SwappedFolderTest : public SharedFoldersTest, public ::testing::WithParamInterface<SwappedFolder> {};

TEST_P(SwappedFolderTest, IsRefusedEveryTime)
{
    constexpr uid_t otherUser = 4242;
    constexpr gid_t sharedGroup = 4243;
    if (::geteuid() != 0 || ::getgrgid(sharedGroup) != nullptr) {
        GTEST_SKIP() << "only root can let another user in, through group 4243 that no one else is in";
    }
    const SwappedFolder& swapped = GetParam();
    const std::string ours = home.file("our program started");
    const std::string theirs = home.file("their program started");
    serveCatalogue({serveProduct(
        1, "Alpha",
        {{"Alpha.app/Contents/Info.plist", runPlist}, {"Alpha.app/Contents/MacOS/run", program(ours), true}})});
    ASSERT_EQ(run({"account", "sign-in", "--card", "c1"}).status, 0);
    ASSERT_EQ(run({"software", "install", "1"}).status, 0);
    // Holds "Varn", swapped with their "Planted".
    const std::string parent = home.file(swapped.inSupport ? "Library/Application Support" : "Applications");
    const std::string remedy = swapped.throughGroup ? "chmod g-w " + parent : "setfacl -x u:4242 " + parent;
    const std::string folder = parent + "/Varn";
    const std::string planted = parent + "/Planted";
    fs::copy(folder, planted, fs::copy_options::recursive);
    const std::string plantedProgram = planted + "/1-alpha/Alpha.app/Contents/MacOS/run";
    if (fs::exists(plantedProgram)) {
        TestSupport::writeTestFile(plantedProgram, program(theirs), 0755);
    }
    ASSERT_EQ(::lchown(planted.c_str(), otherUser, otherUser), 0);
    for (const auto& entry : fs::recursive_directory_iterator(planted)) {
        ASSERT_EQ(::lchown(entry.path().c_str(), otherUser, otherUser), 0) << entry.path();
    }
    std::vector<gid_t> groups;
    if (swapped.throughGroup) {
        groups.push_back(sharedGroup);
        ASSERT_EQ(::chown(parent.c_str(), 0, sharedGroup), 0);
        ASSERT_EQ(::chmod(parent.c_str(), 0775), 0);
    } else if (!TestSupport::setAccessList(parent, {{TestSupport::AccessEntry::Kind::user, otherUser}})) {
        GTEST_SKIP() << "this file system keeps no access lists";
    }
    fs::remove(home.file("vault.log"));
    {
        TestSupport::FolderSwapper swapper(parent, "Varn", "Planted", otherUser, groups);
        ASSERT_TRUE(swapper.swapsNow()) << "the other user cannot swap the folder";
        const auto theirsInPlace = [&] {
            struct stat found {};
            return ::stat(folder.c_str(), &found) == 0 && found.st_uid == otherUser;
        };
        // Each command starts once their folder is in place, and once ours is: each swap
        // exchanges the two, so the one wanted comes within a swap or two, however busy
        // the machine. Commands run until both were met and the folder was swapped during
        // two of them.
        bool startedInTheirs = false;
        bool startedInOurs = false;
        int swappedDuring = 0;
        for (int attempt = 0; attempt < 10 && !(startedInTheirs && startedInOurs && swappedDuring >= 2); ++attempt) {
            const bool wanted = !startedInTheirs;
            bool swapping = true;
            while (swapping && theirsInPlace() != wanted) {
                swapping = swapper.swapsNow();
            }
            ASSERT_TRUE(swapping) << "the other user stopped swapping";
            (wanted ? startedInTheirs : startedInOurs) = true;
            (void)swapper.swapsSinceAsked();
            const ToolRun result = run(swapped.arguments);
            if (swapper.swapsSinceAsked() > 0) {
                ++swappedDuring;
            }
            EXPECT_NE(result.status, 0);
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(result.err,
                      "error: Refusing " + folder + ": others can write to " + parent + " (" + remedy + ")\n");
        }
        EXPECT_TRUE(startedInTheirs) << "no command started with their folder in place";
        EXPECT_TRUE(startedInOurs) << "no command started with ours in place";
        EXPECT_GE(swappedDuring, 2) << "too few swaps while the commands ran";
    }
    EXPECT_FALSE(fs::exists(theirs));
    EXPECT_FALSE(fs::exists(ours));
    if (swapped.inSupport) {
        EXPECT_FALSE(fs::exists(home.file("vault.log"))) << "asked for a card read from their folder";
    }
}

INSTANTIATE_TEST_SUITE_P(AnotherUserSwaps, SwappedFolderTest, ::testing::ValuesIn(swappedFolders),
                         [](const ::testing::TestParamInfo<SwappedFolder>& info) { return info.param.name; });

// Everything under a folder, with what each file holds and who owns it: what must not change.
std::string ownedSnapshot(const std::string& folder)
{
    std::string text;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        struct stat info {};
        (void)::lstat(entry.path().c_str(), &info);
        text += entry.path().string() + " " + std::to_string(info.st_uid) + "\n";
        if (entry.is_regular_file()) {
            text += PlatformKit::readFile(entry.path().string()).value_or("?") + "\n";
        }
    }
    return text;
}

// What another user does in a folder they may write to, as that user: renames our entries
// (first to second) and plants folders of their own holding "theirs.txt". Empty when done.
std::string actAsOtherUser(const std::string& folder, const std::vector<std::pair<std::string, std::string>>& renames,
                           const std::vector<std::string>& planted, uid_t user, std::vector<gid_t> groups)
{
    return TestSupport::inChildProcess([&]() -> std::string {
        const int place = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (place < 0 || ::setgroups(groups.size(), groups.data()) != 0 || ::setgid(user) != 0
            || ::setuid(user) != 0) {
            return "cannot become the other user";
        }
        for (const auto& [from, to] : renames) {
            if (::renameat(place, from.c_str(), place, to.c_str()) != 0) {
                return "cannot rename " + from;
            }
        }
        for (const std::string& name : planted) {
            const std::string file = name + "/theirs.txt";
            const int made = ::mkdirat(place, name.c_str(), 0755) == 0
                ? ::openat(place, file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644)
                : -1;
            if (made < 0 || ::write(made, "theirs", 6) != 6 || ::close(made) != 0) {
                return "cannot plant " + name;
            }
        }
        return "";
    });
}

}  // namespace

// In a folder another user can write to (an install folder open to all, an applications
// folder shared through a group), they rename trees and plain folders of ours to staging
// names and plant a backup of their own beside them: every command that sweeps says the
// folder's one refusal line and touches nothing there. Nothing of ours is deleted and
// nothing of theirs is put in our place.
// Each way in is a test of its own: every run of the tool costs seconds under the
// sanitizers, and a busy machine multiplies that.
enum class WayIn { InstallFolderOpenToAll, ApplicationsFolderSharedThroughAGroup };

class SweepingCommandTest : public SharedFoldersTest, public ::testing::WithParamInterface<WayIn> {};

TEST_P(SweepingCommandTest, TouchesNothingInAFolderAnotherUserCanWriteTo)
{
    constexpr uid_t otherUser = 4242;
    constexpr gid_t sharedGroup = 4243;
    if (::geteuid() != 0 || ::getgrgid(sharedGroup) != nullptr) {
        GTEST_SKIP() << "only root can let another user in, through group 4243 that no one else is in";
    }
    serveCatalogue({serveProduct(1, "Alpha", {{"a.txt", "a"}}), serveProduct(2, "Beta", {{"b.txt", "b"}})});
    ASSERT_EQ(run({"account", "sign-in", "--card", "c1"}).status, 0);
    ASSERT_EQ(run({"software", "install", "1"}).status, 0);
    const std::string applications = home.file("Applications");
    const std::string varn = installFolder();
    TestSupport::writeTestFile(varn + "/my-notes/note.txt", "mine");
    TestSupport::writeTestFile(applications + "/Foo.app/Contents/Info.plist", "current");
    TestSupport::writeTestFile(applications + "/Projects/plan.txt", "mine");
    const std::string uuid = "-0F0E0D0C-0B0A-4908-8706-05040302010";
    const struct {
        std::string name;
        std::string folder;  ///< where the other user acts
        bool throughGroup;   ///< else open to all
        std::vector<std::pair<std::string, std::string>> renames;
        std::vector<std::string> planted;
        std::string refusal;
    } cases[] = {
        {"install folder open to all", varn, false,
         {{"1-alpha", ".unzip-1-alpha" + uuid + "1"}, {"my-notes", ".unzip-2-beta" + uuid + "2"}},
         {".backup-1-alpha" + uuid + "3", ".backup-2-beta" + uuid + "4"},
         "Refusing " + varn + ": others can write to it (chmod o-w " + varn + ")"},
        {"applications folder shared through a group", applications, true,
         {{"Foo.app", ".unzip-Foo.app" + uuid + "1"}, {"Projects", ".unzip-Bar.app" + uuid + "2"}},
         {".backup-Foo.app" + uuid + "3", ".backup-Bar.app" + uuid + "4"},
         "Refusing " + varn + ": others can write to " + applications + " (chmod g-w " + applications + ")"},
    };
    {
        const auto& testCase = cases[static_cast<std::size_t>(GetParam())];
        SCOPED_TRACE(testCase.name);
        std::vector<gid_t> groups;
        if (testCase.throughGroup) {
            groups.push_back(sharedGroup);
            ASSERT_EQ(::chown(testCase.folder.c_str(), 0, sharedGroup), 0);
            ASSERT_EQ(::chmod(testCase.folder.c_str(), 0775), 0);
        } else {
            ASSERT_EQ(::chmod(testCase.folder.c_str(), 0777), 0);
        }
        ASSERT_EQ(actAsOtherUser(testCase.folder, testCase.renames, testCase.planted, otherUser, groups), "");
        const std::string before = ownedSnapshot(applications);

        for (const std::vector<std::string>& command :
             {std::vector<std::string>{"status"}, std::vector<std::string>{"doctor"},
              std::vector<std::string>{"software", "list"}, std::vector<std::string>{"software", "outdated"}}) {
            SCOPED_TRACE(joined(command));
            const ToolRun ran = run(command);
            const std::string line = "warning: " + testCase.refusal + "; nothing in it counts as installed\n";
            const std::size_t said = ran.err.find(line);
            EXPECT_NE(said, std::string::npos) << ran.err;
            EXPECT_EQ(ran.err.find(line, said + 1), std::string::npos) << "said more than once: " << ran.err;
            EXPECT_EQ(ran.err.find("Refusing " + applications + ":"), std::string::npos) << ran.err;
            EXPECT_EQ(ran.err.find("note: removed"), std::string::npos) << ran.err;
            EXPECT_EQ(ownedSnapshot(applications), before);
        }

        for (const auto& [from, to] : testCase.renames) {
            fs::rename(testCase.folder + "/" + to, testCase.folder + "/" + from);
        }
        for (const std::string& name : testCase.planted) {
            fs::remove_all(testCase.folder + "/" + name);
        }
        ASSERT_EQ(::chown(testCase.folder.c_str(), 0, 0), 0);
        ASSERT_EQ(::chmod(testCase.folder.c_str(), 0755), 0);
    }
    EXPECT_EQ(PlatformKit::readFile(varn + "/1-alpha/a.txt"), "a");
    EXPECT_EQ(PlatformKit::readFile(varn + "/my-notes/note.txt"), "mine");
    EXPECT_EQ(PlatformKit::readFile(applications + "/Projects/plan.txt"), "mine");
}

INSTANTIATE_TEST_SUITE_P(ACommandThatSweeps, SweepingCommandTest,
                         ::testing::Values(WayIn::InstallFolderOpenToAll, WayIn::ApplicationsFolderSharedThroughAGroup),
                         [](const ::testing::TestParamInfo<WayIn>& info) {
                             return info.param == WayIn::InstallFolderOpenToAll ? "InstallFolderOpenToAll"
                                                                                 : "ApplicationsFolderSharedThroughAGroup";
                         });

// In a closed folder of ours, a staging or backup folder that another user owns (one they
// made while they could, or one handed to them) is no leftover of ours: neither a change
// of the place nor the sweeps put it in place or remove it.
TEST_F(SharedFoldersTest, AStagingOrBackupFolderAnotherUserOwnsIsNeitherPutInPlaceNorRemoved)
{
    constexpr uid_t otherUser = 4242;
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a folder to another user";
    }
    serveCatalogue({serveProduct(1, "Alpha", {{"a.txt", "a"}})});
    ASSERT_EQ(run({"account", "sign-in", "--card", "c1"}).status, 0);
    ASSERT_EQ(run({"software", "install", "1"}).status, 0);
    const std::string varn = installFolder();
    const std::string uuid = "-0F0E0D0C-0B0A-4908-8706-05040302010";
    const std::vector<std::string> theirs = {varn + "/.unzip-1-alpha" + uuid + "1",
                                             varn + "/.backup-1-alpha" + uuid + "2"};
    for (const std::string& folder : theirs) {
        TestSupport::writeTestFile(folder + "/theirs.txt", "theirs");
        ASSERT_EQ(::lchown(folder.c_str(), otherUser, otherUser), 0);
        ASSERT_EQ(::lchown((folder + "/theirs.txt").c_str(), otherUser, otherUser), 0);
    }
    const std::string before = ownedSnapshot(theirs[0]) + ownedSnapshot(theirs[1]);

    // With our tree there (a reinstall sweeps beside it), and with it gone (a change
    // would put a backup of ours back).
    for (const bool treeThere : {true, false}) {
        SCOPED_TRACE(treeThere ? "our tree there" : "our tree gone");
        if (!treeThere) {
            fs::remove_all(varn + "/1-alpha");
        }
        for (const std::vector<std::string>& command :
             {std::vector<std::string>{"status"}, std::vector<std::string>{"software", "install", "1"}}) {
            SCOPED_TRACE(joined(command));
            const ToolRun ran = run(command);
            EXPECT_EQ(ran.status, 0) << ran.err;
            EXPECT_EQ(ownedSnapshot(theirs[0]) + ownedSnapshot(theirs[1]), before);
        }
        EXPECT_EQ(PlatformKit::readFile(varn + "/1-alpha/a.txt"), "a");
        EXPECT_FALSE(fs::exists(varn + "/1-alpha/theirs.txt"));
    }
}

namespace {

// A temporary folder as the user set it, and whether others can move our names in it.
enum class TemporaryFolder { OpenToAll, SharedThroughAGroup, StickyAnotherUsers, RootsStickyOutsideTheHome, OursClosed };

std::string nameOf(TemporaryFolder folder)
{
    switch (folder) {
    case TemporaryFolder::OpenToAll:
        return "OpenToAll";
    case TemporaryFolder::SharedThroughAGroup:
        return "SharedThroughAGroup";
    case TemporaryFolder::StickyAnotherUsers:
        return "StickyAnotherUsers";
    case TemporaryFolder::RootsStickyOutsideTheHome:
        return "RootsStickyOutsideTheHome";
    case TemporaryFolder::OursClosed:
        return "OursClosed";
    }
    return "";
}

class TemporaryFolderTest : public SharedFoldersTest, public ::testing::WithParamInterface<TemporaryFolder> {};

}  // namespace

// Where another user can rename what we keep in the temporary folder (open to all, shared
// with a group, a sticky folder of theirs), they rename an old folder and a file of ours to
// the names of leftovers of ours: no command removes them, none says anything of it but the
// doctor, who says in one line (English or Korean) why the folder is not swept. Root's
// sticky folder outside the home (as /tmp) and the user's own closed folder are swept.
TEST_P(TemporaryFolderTest, IsSweptOnlyWhereOthersCannotRenameOurEntries)
{
    constexpr uid_t otherUser = 4242;
    constexpr gid_t sharedGroup = 4243;
    if (::geteuid() != 0 || ::getgrgid(sharedGroup) != nullptr) {
        GTEST_SKIP() << "only root can let another user in, through group 4243 that no one else is in";
    }
    const TemporaryFolder kind = GetParam();
    serveCatalogue({serveProduct(1, "Alpha", {{"a.txt", "a"}})});
    ASSERT_EQ(run({"account", "sign-in", "--card", "c1"}).status, 0);
    std::string temporary = home.file("tmp");
    if (kind == TemporaryFolder::RootsStickyOutsideTheHome) {
        temporary = home.path() + " tmp";  // beside the home
        fs::create_directories(temporary);
        setEnv("TMPDIR", temporary);
    }
    const struct Removed {
        std::string folder;
        ~Removed() { fs::remove_all(folder); }
    } removed{temporary == home.file("tmp") ? std::string() : temporary};

    TestSupport::writeTestFile(temporary + "/thesis/chapter-1.txt", "mine");
    TestSupport::writeTestFile(temporary + "/draft.pdf", "my draft");
    // Older than a day, as the leftovers of earlier versions are taken to be.
    fs::last_write_time(temporary + "/thesis", fs::file_time_type::clock::now() - std::chrono::hours(48));
    const std::string folderName = "host-fennex-0F0E0D0C-0B0A-4908-8706-050403020101";
    const std::string fileName = "fennex-1-0F0E0D0C-0B0A-4908-8706-050403020102.zip";
    const std::vector<std::pair<std::string, std::string>> renames = {{"thesis", folderName},
                                                                     {"draft.pdf", fileName}};

    std::optional<std::string> refusal;  // why the doctor says it is not swept
    std::vector<gid_t> groups;
    switch (kind) {
    case TemporaryFolder::OpenToAll:
        ASSERT_EQ(::chmod(temporary.c_str(), 0777), 0);
        refusal = "Refusing " + temporary + ": others can write to it (chmod o-w " + temporary + ")";
        break;
    case TemporaryFolder::SharedThroughAGroup:
        groups.push_back(sharedGroup);
        ASSERT_EQ(::chown(temporary.c_str(), 0, sharedGroup), 0);
        ASSERT_EQ(::chmod(temporary.c_str(), 02775), 0);
        refusal = "Refusing " + temporary + ": others can write to it (chmod g-w " + temporary + ")";
        break;
    case TemporaryFolder::StickyAnotherUsers:
        ASSERT_EQ(::chown(temporary.c_str(), otherUser, otherUser), 0);
        ASSERT_EQ(::chmod(temporary.c_str(), 01777), 0);
        refusal = "Refusing " + temporary + ": another user owns it";
        break;
    case TemporaryFolder::RootsStickyOutsideTheHome:
        ASSERT_EQ(::chmod(temporary.c_str(), 01777), 0);
        break;
    case TemporaryFolder::OursClosed:
        ASSERT_EQ(::chmod(temporary.c_str(), 0700), 0);
        break;
    }
    if (refusal) {
        ASSERT_EQ(actAsOtherUser(temporary, renames, {}, otherUser, groups), "");
    } else {
        // No one else can: what carries these names there is what earlier versions left.
        for (const auto& [from, to] : renames) {
            fs::rename(temporary + "/" + from, temporary + "/" + to);
        }
    }

    const std::string doctorLine = "  [warn] temporary-folder: " + refusal.value_or("")
        + "; leftovers in it are not removed\n";
    for (const std::vector<std::string>& command : {std::vector<std::string>{"status"},
                                                     std::vector<std::string>{"software", "list"},
                                                     std::vector<std::string>{"doctor"}}) {
        SCOPED_TRACE(joined(command));
        const ToolRun ran = run(command);
        EXPECT_EQ(ran.status, 0) << ran.err;
        EXPECT_EQ(ran.err.find(temporary + ":"), std::string::npos) << ran.err;
        if (!refusal) {
            if (command.front() == "status") {
                EXPECT_NE(ran.err.find("note: removed 2 leftover(s)"), std::string::npos) << ran.err;
            }
            EXPECT_FALSE(fs::exists(fs::symlink_status(temporary + "/" + folderName)));
            EXPECT_FALSE(fs::exists(fs::symlink_status(temporary + "/" + fileName)));
            EXPECT_EQ(ran.out.find("temporary-folder"), std::string::npos) << ran.out;
            continue;
        }
        EXPECT_EQ(ran.err.find("note: removed"), std::string::npos) << ran.err;
        EXPECT_EQ(PlatformKit::readFile(temporary + "/" + folderName + "/chapter-1.txt"), "mine");
        EXPECT_EQ(PlatformKit::readFile(temporary + "/" + fileName), "my draft");
        const std::size_t said = ran.out.find(doctorLine);
        EXPECT_EQ(said != std::string::npos, command.front() == "doctor") << ran.out;
        if (said != std::string::npos) {
            EXPECT_EQ(ran.out.find("temporary-folder", said + doctorLine.size()), std::string::npos) << "said more than once";
        }
    }
    if (refusal) {
        // In the user's language too.
        PlatformKit::writePropertyList(home.file("Library/Preferences/net.kelvane.dorvale.plist"),
                                       {{"app.language", "ko"}});
        const ToolRun ran = run({"doctor"});
        EXPECT_EQ(ran.status, 0) << ran.err;
        std::string korean = *refusal;
        korean.replace(0, std::string("Refusing ").size(), "");
        const std::size_t colon = korean.find(": ");
        ASSERT_NE(colon, std::string::npos);
        const std::string reason = korean.substr(colon + 2);
        const std::string saidReason = kind == TemporaryFolder::StickyAnotherUsers
            ? "다른 사용자가 소유하고 있습니다"
            : "다른 사용자도 쓸 수 있습니다" + reason.substr(reason.find(" ("));
        EXPECT_NE(ran.out.find("  [warn] temporary-folder: " + temporary + " 폴더를 거부합니다: " + saidReason
                               + "; 그 안의 남은 파일은 지우지 않습니다\n"),
                  std::string::npos)
            << ran.out;
        EXPECT_EQ(PlatformKit::readFile(temporary + "/" + fileName), "my draft");
    }
}

INSTANTIATE_TEST_SUITE_P(AsTheUserSetIt, TemporaryFolderTest,
                         ::testing::Values(TemporaryFolder::OpenToAll, TemporaryFolder::SharedThroughAGroup,
                                           TemporaryFolder::StickyAnotherUsers,
                                           TemporaryFolder::RootsStickyOutsideTheHome, TemporaryFolder::OursClosed),
                         [](const ::testing::TestParamInfo<TemporaryFolder>& info) { return nameOf(info.param); });
