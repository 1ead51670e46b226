// Folders the user moved elsewhere and reached through a link of their own (another disk, a
// synced folder): every command works through them, the folders they lead to get our modes
// whatever the umask, and a support folder of another user's is still refused.

#include "FileModes.h"
#include "StoreFixture.h"

#include "PlatformKit/FileSystem.h"

#include <filesystem>
#include <string>
#include <sys/stat.h>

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

    const std::string support = home.file("Library/Application Support/Varn");
};

TEST_F(LinkedFoldersTest, SupportAndInstallFoldersBehindTheUsersLinksWorkWithTheirModes)
{
    serveCatalogue({serveProduct(1, "Alpha", {{"a.txt", "a"}})});
    const std::string supportTarget = moveBehindLink(support, "Varn support");
    const std::string installTarget = moveBehindLink(installFolder(), "Varn apps");
    ASSERT_EQ(::chmod(supportTarget.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(installTarget.c_str(), 0777), 0);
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
    EXPECT_EQ(modeOf(supportTarget), 0700u);
    EXPECT_EQ(modeOf(installTarget), 0755u);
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

}  // namespace
