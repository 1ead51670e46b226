// What killed changes leave behind, as the next command of any kind meets it: planted as
// a kill leaves it (no note says whose it is any more), against the real tool.

#include "StoreFixture.h"

#include "VarnCoreKit/InstallDestination.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/Json.h"

#include <chrono>
#include <filesystem>

using namespace DorvaleCLITest;
namespace fs = std::filesystem;

namespace {

class LeftoversTest : public StoreToolTest {
protected:
    LeftoversTest()
    {
        serveCatalogue({serveProduct(1, "Alpha", {{"a.txt", "a"}}), serveProduct(2, "Beta", {{"b.txt", "b"}})});
    }

    [[nodiscard]] std::string support() const { return home.file("Library/Application Support/Varn"); }

    [[nodiscard]] std::string folderId() const
    {
        return PlatformKit::parseJson(*PlatformKit::readFile(support() + "/folders.json")).at(0).at("id");
    }
};

}  // namespace

// A note's temporary copy, the installation store's, a staging folder half deleted by a
// command killed while it recovered (beside an uninstalled product and beside an
// installed one), and the empty working folder of a host application's replacement
// beside the current application: each goes with the next command, whichever it is.
// The user's look-alikes beside them, and what a link by one of our names points to,
// stay.
TEST_F(LeftoversTest, TheNextCommandOfAnyKindRemovesWhatAKillLeftAndNothingOfTheUsers)
{
    ASSERT_EQ(run({"account", "sign-in", "--card", "c1"}).status, 0);
    ASSERT_EQ(run({"software", "install", "1"}).status, 0);
    ASSERT_EQ(run({"software", "install", "2"}).status, 0);
    ASSERT_EQ(run({"software", "uninstall", "1"}).status, 0);
    const std::string applications = home.file("Applications");
    const std::string application = applications + "/Foo.app";
    TestSupport::writeTestFile(application + "/Contents/Info.plist", "current");
    const std::string letter = home.file("Documents/letter.txt");
    TestSupport::writeTestFile(letter, "mine");
    const std::string temporary = home.file("tmp");

    const std::string uuid = "0F0E0D0C-0B0A-4908-8706-050403020100";
    const std::vector<std::string> leftovers = {
        support() + "/.install-" + folderId() + "-1-alpha.pending.tmp-a1b2c3d4e5",
        support() + "/.install-" + VarnCoreKit::InstallDestination::pathKey(application) + ".pending.tmp-F6g7H8i9J0",
        support() + "/.installations.json.tmp-kLmNoPqRsT",
        installFolder() + "/.unzip-1-alpha-" + uuid + "/half/file",
        installFolder() + "/.unzip-2-beta-" + uuid + "/half/file",
        applications + "/.unzip-Foo.app-" + uuid,
    };
    const std::vector<std::string> users = {
        temporary + "/fennex-holiday.zip",
        temporary + "/varn-bundle-mine.zip",
        temporary + "/host-fennex-notes/todo.txt",
        applications + "/host-fennex-notes/todo.txt",
        applications + "/.host-fennex-notes/todo.txt",
        applications + "/.unzip-Foo.app-notes/todo.txt",
        applications + "/.unzip-Foo.app-" + uuid + "-old/todo.txt",
        installFolder() + "/.unzip-1-alpha-mine/todo.txt",
        installFolder() + "/.unzip-alpha-" + uuid + "/todo.txt",
        support() + "/.installations.json.tmp-mine",
        support() + "/.install-mine.pending.tmp-a1b2c3d4e5",
    };
    // Links under names of ours: never followed.
    const std::vector<std::string> links = {
        applications + "/.unzip-Bar.app-" + uuid,
        support() + "/.installations.json.tmp-LiNkLiNk00",
    };

    for (const std::vector<std::string>& command : {std::vector<std::string>{"status"},
                                                     std::vector<std::string>{"software", "list"}}) {
        SCOPED_TRACE(joined(command));
        for (const std::string& path : leftovers) {
            if (path.ends_with(uuid)) {
                fs::create_directories(path);
            } else {
                TestSupport::writeTestFile(path, "left");
            }
        }
        for (const std::string& path : users) {
            TestSupport::writeTestFile(path, "mine");
            fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(48));
            fs::last_write_time(fs::path(path).parent_path(),
                                fs::file_time_type::clock::now() - std::chrono::hours(48));
        }
        fs::create_directory_symlink(home.file("Documents"), links[0]);
        fs::create_symlink(letter, links[1]);

        const ToolRun ran = run(command);
        EXPECT_EQ(ran.status, 0) << ran.err;

        for (const std::string& path : leftovers) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << "left over: " << path;
        }
        EXPECT_FALSE(fs::exists(fs::symlink_status(installFolder() + "/.unzip-1-alpha-" + uuid)));
        EXPECT_FALSE(fs::exists(fs::symlink_status(installFolder() + "/.unzip-2-beta-" + uuid)));
        for (const std::string& path : users) {
            EXPECT_EQ(PlatformKit::readFile(path), "mine") << path;
        }
        EXPECT_EQ(PlatformKit::readFile(letter), "mine");
        EXPECT_EQ(PlatformKit::readFile(application + "/Contents/Info.plist"), "current");
        EXPECT_EQ(PlatformKit::readFile(installFolder() + "/2-beta/b.txt"), "b");
        EXPECT_FALSE(fs::exists(installFolder() + "/1-alpha"));
        for (const std::string& link : links) {
            fs::remove(link);
        }
    }
}
