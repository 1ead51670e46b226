// Folders the user moved elsewhere and reached through a link of their own (another disk, a
// synced folder): every command works through them and leaves the modes the user gave the
// folders they lead to, and a support folder of another user's is still refused. A folder
// refused for one use is refused for every use, with the same one line.

#include "FileModes.h"
#include "StoreFixture.h"

#include "PlatformKit/FileSystem.h"

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace DorvaleCLITest;
namespace fs = std::filesystem;

namespace {

class LinkedFoldersTest : public StoreToolTest {
protected:
    // Moves a folder of ours to the other disk and leaves a link in its place.
    std::string moveBehindLink(const std::string& folder, const std::string& elsewhere)
    {
        const std::string target = home.file("Other Disk/" + elsewhere);
        fs::create_directories(target);
        fs::create_directories(fs::path(folder).parent_path());
        fs::create_directory_symlink(target, folder);
        return target;
    }

    // Gives what is at the path, and everything in it, to another user.
    static void giveAway(const std::string& path)
    {
        ASSERT_EQ(::lchown(path.c_str(), otherUser, otherUser), 0) << path;
        if (!fs::is_symlink(path) && fs::is_directory(path)) {
            for (const auto& entry : fs::recursive_directory_iterator(path)) {
                ASSERT_EQ(::lchown(entry.path().c_str(), otherUser, otherUser), 0) << entry.path();
            }
        }
    }

    static constexpr uid_t otherUser = 4242;
    const std::string support = home.file("Library/Application Support/Varn");
};

constexpr const char* runPlist = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>CFBundleExecutable</key><string>run</string></dict></plist>
)";

int lineCount(const std::string& text)
{
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

TEST_F(LinkedFoldersTest, SupportAndInstallFoldersBehindTheUsersLinksWorkWithTheirModes)
{
    serveCatalogue({serveProduct(1, "Alpha", {{"a.txt", "a"}})});
    const std::string supportTarget = moveBehindLink(support, "Varn support");
    const std::string installTarget = moveBehindLink(installFolder(), "Varn apps");
    // Shared with the user's own private group: the modes are the user's, never changed.
    ASSERT_EQ(::chmod(supportTarget.c_str(), 0770), 0);
    ASSERT_EQ(::chmod(installTarget.c_str(), 0775), 0);
    const UmaskGuard openUmask(0);

    ToolRun result = run({"account", "sign-in", "--card", "c1"});
    ASSERT_EQ(result.status, 0) << result.err;
    result = run({"software", "install", "1"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "ok install 1\n");
    EXPECT_TRUE(PlatformKit::pathExists(installTarget + "/1-alpha/a.txt"));
    result = run({"software", "list", "--all"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("  1     installed"), std::string::npos) << result.out;

    EXPECT_TRUE(fs::is_symlink(support));
    EXPECT_TRUE(fs::is_symlink(installFolder()));
    EXPECT_EQ(modeOf(supportTarget), 0770u);
    EXPECT_EQ(modeOf(installTarget), 0775u);
    int stores = 0;
    for (const auto& entry : fs::directory_iterator(supportTarget)) {
        if (entry.is_regular_file() && entry.path().extension() == ".json") {
            ++stores;
            EXPECT_EQ(modeOf(entry.path()), 0600u) << entry.path();
        }
    }
    EXPECT_GE(stores, 1);

    result = run({"software", "uninstall", "1"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "ok uninstall 1\n");
    EXPECT_FALSE(PlatformKit::pathExists(installTarget + "/1-alpha"));
    EXPECT_TRUE(fs::is_symlink(installFolder()));
    EXPECT_EQ(modeOf(supportTarget), 0770u);
    EXPECT_EQ(modeOf(installTarget), 0775u);
}

TEST_F(LinkedFoldersTest, ASupportFolderAnotherUserOwnsIsRefusedEvenWhenClosed)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a folder to another user";
    }
    serveCatalogue({serveProduct(1, "Alpha", {{"a.txt", "a"}})});
    for (const bool throughLink : {false, true}) {
        SCOPED_TRACE(throughLink ? "behind a link" : "in place");
        std::string folder = support;
        if (throughLink) {
            folder = moveBehindLink(support, "someone else's");
        } else {
            fs::create_directories(support);
        }
        ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
        ASSERT_EQ(::chown(folder.c_str(), 4242, 4242), 0);

        const ToolRun signIn = run({"account", "sign-in", "--card", "c1"});
        const ToolRun install = run({"software", "install", "1"});
        EXPECT_NE(install.status, 0);
        EXPECT_NE((signIn.err + install.err).find(": another user owns it"), std::string::npos)
            << signIn.err << install.err;
        EXPECT_FALSE(PlatformKit::pathExists(installFolder() + "/1-alpha"));
        EXPECT_EQ(modeOf(folder), 0755u);
        fs::remove_all(support);
        fs::remove_all(home.file("Other Disk"));
    }
}

// A support folder another user owns (in place, behind a link, or one only they can open),
// one that another user could swap (a folder above it open to all), one of ours that
// others can write to (also with the sticky bit, which keeps no one from adding names)
// and one that cannot be checked (its access list unread without /proc) stop every
// command that would read it with one line naming it, exit 1, before the stores in it
// are read and before the vault or the store is asked; its mode is left as it was.
struct RefusedSupportFolder {
    enum class Setup { TheirsInPlace, TheirsBehindLink, FolderAboveOpened, OursOpened };
    enum class Refusal { AnotherUserOwnsIt, OthersCanWriteAbove, OthersCanWriteToIt, CannotCheck };
    const char* name;
    Setup setup;
    mode_t mode;             ///< given to the folder named, when not 0
    const char* preloaded;   ///< loaded into the tool, when not null
    Refusal refusal;
};

using Setup = RefusedSupportFolder::Setup;
using Refusal = RefusedSupportFolder::Refusal;

const RefusedSupportFolder refusedSupportFolders[] = {
    {"AnotherUsersInPlace", Setup::TheirsInPlace, 0, nullptr, Refusal::AnotherUserOwnsIt},
    {"AnotherUsersInPlaceOnlyTheyCanOpen", Setup::TheirsInPlace, 0711, PERMISSION_BITS_HOLD_PATH,
     Refusal::AnotherUserOwnsIt},
    {"AnotherUsersBehindALink", Setup::TheirsBehindLink, 0, nullptr, Refusal::AnotherUserOwnsIt},
    {"AFolderAboveOpenToAll", Setup::FolderAboveOpened, 0777, nullptr, Refusal::OthersCanWriteAbove},
    {"AFolderAboveStickyAndOpenToAll", Setup::FolderAboveOpened, 01777, nullptr, Refusal::OthersCanWriteAbove},
    {"OursOpenToAll", Setup::OursOpened, 0777, nullptr, Refusal::OthersCanWriteToIt},
    {"OursStickyAndOpenToAll", Setup::OursOpened, 01777, nullptr, Refusal::OthersCanWriteToIt},
    {"OursGroupWritableWithoutProc", Setup::OursOpened, 0775, NO_PROC_FILE_SYSTEM_PATH, Refusal::CannotCheck},
};

void PrintTo(const RefusedSupportFolder& folder, std::ostream* stream)
{
    *stream << folder.name;
}

// Each refused folder is a test of its own: every run of the tool costs seconds under the
// sanitizers, and a busy machine multiplies that.
class RefusedSupportFolderTest : public LinkedFoldersTest,
                                 public ::testing::WithParamInterface<RefusedSupportFolder> {
protected:
    std::string refusalLine(Refusal refusal) const
    {
        switch (refusal) {
        case Refusal::AnotherUserOwnsIt:
            return ": another user owns it";
        case Refusal::OthersCanWriteAbove:
            return ": others can write to " + supportParent + " (chmod o-w " + supportParent + ")";
        case Refusal::OthersCanWriteToIt:
            return ": others can write to it (chmod o-w " + support + ")";
        case Refusal::CannotCheck:
            return ": cannot check " + support + " (No such file or directory)";
        }
        return "";
    }

    const std::string supportParent = home.file("Library/Application Support");
};

TEST_P(RefusedSupportFolderTest, StopsEveryCommandBeforeAnythingInItIsRead)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a folder to another user";
    }
    const RefusedSupportFolder& testCase = GetParam();
    serveCatalogue({serveProduct(1, "Alpha", {{"a.txt", "a"}})});
    ASSERT_EQ(run({"account", "sign-in", "--card", "c1"}).status, 0);
    switch (testCase.setup) {
    case Setup::TheirsInPlace:
        giveAway(support);
        if (testCase.mode != 0) {
            ASSERT_EQ(::chmod(support.c_str(), testCase.mode), 0);
        }
        break;
    case Setup::TheirsBehindLink: {
        const std::string theirs = home.file("Other Disk/theirs");
        fs::create_directories(fs::path(theirs).parent_path());
        fs::rename(support, theirs);
        fs::create_directory_symlink(theirs, support);
        giveAway(theirs);
        break;
    }
    case Setup::FolderAboveOpened:
        ASSERT_EQ(::chmod(supportParent.c_str(), testCase.mode), 0);
        break;
    case Setup::OursOpened:
        ASSERT_EQ(::chmod(support.c_str(), testCase.mode), 0);
        break;
    }
    if (testCase.preloaded != nullptr) {
        preload(testCase.preloaded);
    }
    fs::remove(home.file("vault.log"));
    const std::size_t asked = catalogueKeys().size();

    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"account"},
             {"software", "list", "--all"},
             {"software", "install", "1"},
             {"status"},
             {"software", "outdated"},
             {"software", "update", "--all"}}) {
        SCOPED_TRACE(joined(arguments));
        const ToolRun result = run(arguments);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "error: Refusing " + support + refusalLine(testCase.refusal) + "\n");
    }
    EXPECT_FALSE(fs::exists(home.file("vault.log")));
    EXPECT_EQ(catalogueKeys().size(), asked);
    EXPECT_FALSE(fs::exists(installFolder() + "/1-alpha"));
    if (testCase.setup == Setup::OursOpened) {
        EXPECT_EQ(modeOf(support), testCase.mode);
    }
}

INSTANTIATE_TEST_SUITE_P(ASupportFolder, RefusedSupportFolderTest, ::testing::ValuesIn(refusedSupportFolders),
                         [](const ::testing::TestParamInfo<RefusedSupportFolder>& info) { return info.param.name; });

// An install folder the tool refuses to change is refused for opening and removing what
// is in it with the same line, and the list counts nothing in it as installed; a program
// is started only when no other user could have put it there.
struct RefusedInstallFolder {
    enum class Setup { LinkToTheirs, TheirLinkInFolderOpenToAll, TheirsInPlace, OursOpened, TheirProgramInOurs };
    const char* name;
    Setup setup;
    mode_t mode;  ///< given to our folder, when not 0
};

using InstallSetup = RefusedInstallFolder::Setup;

const RefusedInstallFolder refusedInstallFolders[] = {
    {"ALinkToAnotherUsersFolder", InstallSetup::LinkToTheirs, 0},
    {"AnotherUsersLinkInAFolderOpenToAll", InstallSetup::TheirLinkInFolderOpenToAll, 0},
    {"AnotherUsersFolderInPlace", InstallSetup::TheirsInPlace, 0},
    {"OurFolderOpenToAll", InstallSetup::OursOpened, 0777},
    {"OurFolderStickyAndOpenToAll", InstallSetup::OursOpened, 01777},
    {"AnotherUsersProgramInOurFolder", InstallSetup::TheirProgramInOurs, 0},
};

void PrintTo(const RefusedInstallFolder& folder, std::ostream* stream)
{
    *stream << folder.name;
}

// Each refused folder is a test of its own, for the same reason as above.
class RefusedInstallFolderTest : public LinkedFoldersTest,
                                 public ::testing::WithParamInterface<RefusedInstallFolder> {
protected:
    /// The install folder's line; empty: the folder is taken and only the program refused.
    std::string refusalLine(InstallSetup setup) const
    {
        switch (setup) {
        case InstallSetup::LinkToTheirs:
        case InstallSetup::TheirsInPlace:
            return "error: Refusing " + installFolder() + ": another user owns it\n";
        case InstallSetup::TheirLinkInFolderOpenToAll:
            return "error: Refusing " + installFolder() + ": others can write to " + applications + " (chmod o-w "
                   + applications + ")\n";
        case InstallSetup::OursOpened:
            return "error: Refusing " + installFolder() + ": others can write to it (chmod o-w " + installFolder()
                   + ")\n";
        case InstallSetup::TheirProgramInOurs:
            return "";
        }
        return "";
    }

    const std::string applications = home.file("Applications");
};

TEST_P(RefusedInstallFolderTest, IsRefusedForEveryUse)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a folder to another user";
    }
    const RefusedInstallFolder& testCase = GetParam();
    const std::string marker = home.file("started");
    serveCatalogue({serveProduct(1, "Alpha",
                                 {{"Alpha.app/Contents/Info.plist", runPlist},
                                  {"Alpha.app/Contents/MacOS/run", "#!/bin/sh\ntouch '" + marker + "'\n", true}})});
    ASSERT_EQ(run({"account", "sign-in", "--card", "c1"}).status, 0);
    ASSERT_EQ(run({"software", "install", "1"}).status, 0);
    const std::string program = installFolder() + "/1-alpha/Alpha.app";
    const std::string refusal = refusalLine(testCase.setup);
    const std::string theirs = home.file("Other Disk/theirs");
    fs::create_directories(fs::path(theirs).parent_path());
    fs::copy(installFolder(), theirs, fs::copy_options::recursive);
    switch (testCase.setup) {
    case InstallSetup::TheirProgramInOurs:
        giveAway(program + "/Contents/MacOS/run");
        break;
    case InstallSetup::TheirsInPlace:
        giveAway(installFolder());
        break;
    case InstallSetup::OursOpened:
        ASSERT_EQ(::chmod(installFolder().c_str(), testCase.mode), 0);
        // `theirs` names our own folder here, for the checks below.
        fs::remove_all(theirs);
        fs::create_directory_symlink(installFolder(), theirs);
        break;
    case InstallSetup::LinkToTheirs:
    case InstallSetup::TheirLinkInFolderOpenToAll:
        fs::rename(installFolder(), home.file("kept apps"));
        fs::create_directory_symlink(theirs, installFolder());
        giveAway(theirs);
        if (testCase.setup == InstallSetup::TheirLinkInFolderOpenToAll) {
            giveAway(installFolder());
            ASSERT_EQ(::chmod(applications.c_str(), 0777), 0);
        }
        break;
    }

    const ToolRun opened = run({"software", "open", "1"});
    EXPECT_EQ(opened.status, 1);
    if (refusal.empty()) {
        EXPECT_EQ(opened.err, "error: Refusing " + program + "/Contents/MacOS/run: another user owns " + program
                                  + "/Contents/MacOS/run\n");
    } else {
        EXPECT_EQ(opened.err, refusal);
        const ToolRun installed = run({"software", "install", "1"});
        EXPECT_EQ(installed.status, 1);
        EXPECT_NE(installed.err.find(refusal), std::string::npos) << installed.err;
        const ToolRun removed = run({"software", "uninstall", "1"});
        EXPECT_EQ(removed.status, 1);
        EXPECT_EQ(removed.err, refusal);
        EXPECT_TRUE(fs::exists(theirs + "/1-alpha/Alpha.app"));
        // Read alike: nothing in the folder counts, and each says why in the one line.
        for (const std::vector<std::string>& reading :
             {std::vector<std::string>{"software", "list", "--all"}, std::vector<std::string>{"software", "show", "1"}}) {
            SCOPED_TRACE(reading[1]);
            const ToolRun read = run(reading);
            EXPECT_EQ(read.status, 0) << read.err;
            EXPECT_EQ(lineCount(read.err), 1) << read.err;
            EXPECT_TRUE(read.err.starts_with("warning: " + refusal.substr(7, refusal.size() - 8))) << read.err;
            if (reading[1] == "list") {
                EXPECT_NE(read.out.find("  1     notInstalled"), std::string::npos) << read.out;
            }
        }
    }
    EXPECT_FALSE(fs::exists(marker));
    if (testCase.setup == InstallSetup::OursOpened) {
        EXPECT_EQ(modeOf(installFolder()), testCase.mode);
    }
}

INSTANTIATE_TEST_SUITE_P(AnInstallFolder, RefusedInstallFolderTest, ::testing::ValuesIn(refusedInstallFolders),
                         [](const ::testing::TestParamInfo<RefusedInstallFolder>& info) { return info.param.name; });

// A product folder in our install folder that another user owns is not ours, whatever
// the record says: it is not counted as installed, and installing or removing over it
// fails with one line and leaves it as it is.
TEST_F(LinkedFoldersTest, AProductFolderAnotherUserOwnsIsNeitherCountedNorChanged)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a folder to another user";
    }
    serveCatalogue({serveProduct(1, "Alpha", {{"a.txt", "a"}})});
    ASSERT_EQ(run({"account", "sign-in", "--card", "c1"}).status, 0);
    ASSERT_EQ(run({"software", "install", "1"}).status, 0);
    const std::string product = installFolder() + "/1-alpha";
    giveAway(product);

    const ToolRun listed = run({"software", "list", "--all"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_NE(listed.out.find("  1     notInstalled"), std::string::npos) << listed.out;
    for (const char* change : {"install", "uninstall"}) {
        SCOPED_TRACE(change);
        const ToolRun result = run({"software", change, "1"});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "error: Refusing " + product + ": another user owns " + product + "\n");
        struct stat info {};
        ASSERT_EQ(::lstat(product.c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, otherUser);
        EXPECT_EQ(PlatformKit::readFile(product + "/a.txt"), "a");
    }
}

}  // namespace
