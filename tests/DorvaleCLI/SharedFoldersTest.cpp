// A folder that another user can write to through a shared group or an access list is
// theirs to swap as much as one open to all: while that user swaps the install or support
// folder for their own in a loop, every command is refused with the one line and what to
// change, their program never starts and the vault is never asked.

#include "StoreFixture.h"

#include "AccessList.h"
#include "FolderSwapper.h"

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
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

TEST_F(SharedFoldersTest, AFolderAnotherUserSwapsThroughAGroupOrAnAccessListIsRefusedEveryTime)
{
    constexpr uid_t otherUser = 4242;
    constexpr gid_t sharedGroup = 4243;
    if (::geteuid() != 0 || ::getgrgid(sharedGroup) != nullptr) {
        GTEST_SKIP() << "only root can let another user in, through group 4243 that no one else is in";
    }
    const std::string ours = home.file("our program started");
    const std::string theirs = home.file("their program started");
    serveCatalogue({serveProduct(
        1, "Alpha",
        {{"Alpha.app/Contents/Info.plist", runPlist}, {"Alpha.app/Contents/MacOS/run", program(ours), true}})});
    ASSERT_EQ(run({"account", "sign-in", "--card", "c1"}).status, 0);
    ASSERT_EQ(run({"software", "install", "1"}).status, 0);
    const std::string applications = home.file("Applications");
    const std::string support = home.file("Library/Application Support");
    const struct {
        std::string name;
        std::string parent;  ///< holds "Varn", swapped with their "Planted"
        bool throughGroup;   ///< else through an access-list entry for that user
        std::vector<std::string> arguments;
        std::string remedy;
    } cases[] = {
        {"install folder, shared group", applications, true, {"software", "open", "1"}, "chmod g-w " + applications},
        {"install folder, access list", applications, false, {"software", "open", "1"},
         "setfacl -x u:4242 " + applications},
        {"support folder, shared group", support, true, {"software", "list", "--all"}, "chmod g-w " + support},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const std::string folder = testCase.parent + "/Varn";
        const std::string planted = testCase.parent + "/Planted";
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
        if (testCase.throughGroup) {
            groups.push_back(sharedGroup);
            ASSERT_EQ(::chown(testCase.parent.c_str(), 0, sharedGroup), 0);
            ASSERT_EQ(::chmod(testCase.parent.c_str(), 0775), 0);
        } else if (!TestSupport::setAccessList(testCase.parent, {{TestSupport::AccessEntry::Kind::user, otherUser}})) {
            GTEST_SKIP() << "this file system keeps no access lists";
        }
        fs::remove(home.file("vault.log"));
        {
            TestSupport::FolderSwapper swapper(testCase.parent, "Varn", "Planted", otherUser, groups);
            ASSERT_TRUE(swapper.swapsNow()) << "the other user cannot swap the folder";
            (void)swapper.swapsSinceAsked();
            // Commands run until some started with their folder in place, some with ours,
            // and the folder was swapped during a few: however fast the machine is.
            bool startedInTheirs = false;
            bool startedInOurs = false;
            int swappedDuring = 0;
            for (int attempt = 0; attempt < 20 && !(startedInTheirs && startedInOurs && swappedDuring >= 3);
                 ++attempt) {
                struct stat found {};
                const bool theirsInPlace = ::stat(folder.c_str(), &found) == 0 && found.st_uid == otherUser;
                (theirsInPlace ? startedInTheirs : startedInOurs) = true;
                const ToolRun result = run(testCase.arguments);
                if (swapper.swapsSinceAsked() > 0) {
                    ++swappedDuring;
                }
                EXPECT_NE(result.status, 0);
                EXPECT_EQ(result.out, "");
                EXPECT_EQ(result.err, "error: Refusing " + folder + ": others can write to " + testCase.parent + " ("
                                          + testCase.remedy + ")\n");
            }
            EXPECT_TRUE(startedInTheirs) << "no command started with their folder in place";
            EXPECT_TRUE(startedInOurs) << "no command started with ours in place";
            EXPECT_GE(swappedDuring, 3) << "too few swaps while the commands ran";
        }
        EXPECT_FALSE(fs::exists(theirs));
        if (testCase.parent == support) {
            EXPECT_FALSE(fs::exists(home.file("vault.log"))) << "asked for a card read from their folder";
        }

        struct stat info {};
        ASSERT_EQ(::stat(folder.c_str(), &info), 0);
        if (info.st_uid == otherUser) {
            ASSERT_EQ(::renameat2(AT_FDCWD, folder.c_str(), AT_FDCWD, planted.c_str(), RENAME_EXCHANGE), 0);
        }
        fs::remove_all(planted);
        ::removexattr(testCase.parent.c_str(), "system.posix_acl_access");
        ASSERT_EQ(::chown(testCase.parent.c_str(), 0, 0), 0);
        ASSERT_EQ(::chmod(testCase.parent.c_str(), 0755), 0);
    }
    EXPECT_FALSE(fs::exists(ours));
}

}  // namespace
