/*
 * Checks which paths count as lying in a protected home folder, first by their text against a
 * made-up home, then with real symbolic links in a temporary home. One table drives both
 * isProtected and mayBlock, so the two must agree row by row. The link tests set isProtected
 * beside resolving, which takes the number of hops it may follow and returns the path it reached.
 * The last test pins the message for a file that cannot be read.
 */
#include "AppPathsKit/PrivacyReach.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace AppPathsKit;
using TestSupport::TempHome;
namespace fs = std::filesystem;

TEST(PrivacyReachTest, ProtectsOnlyTheNamedHomeFoldersExactly)
{
    struct Case {
        const char* path;
        bool protectedPath;
    };
    // Each near miss breaks one condition: letter case, a longer user name that shares the text
    // /Users/a, the home itself, a protected name one level too deep, or a path that is not
    // absolute. Doubled and trailing slashes still match.
    const std::vector<Case> cases = {
        {"/Users/a/Documents/x", true},   {"/Users/a/Documents", true},     {"/Users/a/Desktop/a/b", true},
        {"/Users/a/Downloads/", true},    {"/Users/a//Documents/x", true},  {"/Users/a/Docs/x", false},
        {"/Users/a/documents/x", false},  {"/Users/ab/Documents/x", false}, {"/Users/a", false},
        {"/Users/a/x/Documents", false},  {"", false},                      {"Documents/x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(PrivacyReach::isProtected(c.path, "/Users/a"), c.protectedPath);
        EXPECT_EQ(PrivacyReach::isProtected(c.path, "/Users/a/"), c.protectedPath);  // home standardized
        EXPECT_EQ(PrivacyReach::mayBlock(c.path, "/Users/a", true), c.protectedPath);
        EXPECT_FALSE(PrivacyReach::mayBlock(c.path, "/Users/a", false));
    }
}

TEST(PrivacyReachTest, FollowsLinksIntoProtectedFolders)
{
    TempHome home;
    const fs::path root = home.path();
    fs::create_directories(root / "Desktop/dir");
    fs::create_directories(root / "open/inner");
    fs::create_symlink(root / "Desktop/dir", root / "absolute");
    fs::create_symlink("../Desktop/dir", root / "open/relative");  // against the link's own folder
    fs::create_symlink(root / "open/inner", root / "harmless");

    EXPECT_TRUE(PrivacyReach::isProtected((root / "absolute/file").string(), home.path()));
    EXPECT_TRUE(PrivacyReach::isProtected((root / "open/relative/file").string(), home.path()));
    EXPECT_FALSE(PrivacyReach::isProtected((root / "harmless/file").string(), home.path()));
    // The link's target replaces the link and the rest of the path is kept, so open/relative/file
    // becomes Desktop/dir/file.
    EXPECT_EQ(PrivacyReach::resolving((root / "open/relative/file").string(), 8), (root / "Desktop/dir/file").string());
    EXPECT_EQ(PrivacyReach::resolving("", 8), "");
}

TEST(PrivacyReachTest, FollowsAChainOfLinksAtMostEightTimes)
{
    TempHome home;
    const fs::path root = home.path();
    fs::create_directories(root / "Documents");
    // chainN/link0 -> link1 -> ... -> link<N-1> -> Documents: N hops to the folder.
    for (const int hops : {8, 9}) {
        SCOPED_TRACE(hops);
        const fs::path chain = root / ("chain" + std::to_string(hops));
        fs::create_directories(chain);
        for (int i = 0; i < hops; ++i) {
            // With 8 hops link7 is the last and points at Documents; with 9 it is link8.
            const fs::path target = i + 1 < hops ? chain / ("link" + std::to_string(i + 1)) : root / "Documents";
            fs::create_symlink(target, chain / ("link" + std::to_string(i)));
        }
        EXPECT_EQ(PrivacyReach::isProtected((chain / "link0/file").string(), home.path()), hops <= 8);
        // With 9 hops, eight steps lead from link0 to link8, which is still a link, so the walk
        // stops there and never reaches Documents.
        EXPECT_EQ(PrivacyReach::resolving((chain / "link0").string(), 8),
                  hops <= 8 ? (root / "Documents").string() : (chain / "link8").string());
    }
}

TEST(PrivacyReachTest, ExplainsWithTheItemsName)
{
    EXPECT_EQ(PrivacyReach::explanation("/Users/a/Documents/report.pdf"),
              "report.pdf 는 보호 폴더(~/Documents 등) 아래라 창에서 읽을 수 없다 \u2014 터미널 CLI 로는 보인다");
    EXPECT_FALSE(PrivacyReach::isWindowedApp());  // a test binary is no application bundle
}
