/*
 * Replaces an installed application bundle with the one from a downloaded zip, and checks that the
 * user ends up with one whole application whatever goes wrong. A finding describes the offer;
 * apply judges the installed application, downloads from the loopback server, checks the zip and
 * what it holds, unpacks it and swaps the bundles. Most tests compare a snapshot of the tree
 * before and after and then ask leftovers() for stray items. The soak tests kill a replacement at
 * chosen steps and let the next command tidy up. Swap seams are shared by the whole process, so a
 * test that sets them must reset them.
 */
#include "DorvaleCore/FennexHostInstall.h"

#include "DorvaleCore/SoftwareSyncError.h"
#include "DorvaleCore/URLSessionFetcher.h"
#include "DorvaleCore/URLSessionZipDownloader.h"

#include "HostAppFixture.h"
#include "ImmutableItem.h"
#include "KillSoak.h"
#include "LoopbackServer.h"
#include "RenamedOverDownloader.h"
#include "SigningKey.h"
#include "TempHome.h"
#include "TemporaryFolderLookName.h"
#include "UnlistableFolders.h"
#include "ZipFixture.h"

#include "VarnCoreKit/DownloadError.h"

#include "PlatformKit/Ed25519.h"
#include "PlatformKit/FileSystem.h"
#include "PlatformKit/URLError.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <random>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace DorvaleCore;
using namespace DorvaleCoreTest;
using TestSupport::ZipEntry;
using VarnCoreKit::DownloadError;

namespace {

constexpr const char* viewerID = "net.kelvane.viewer";

/// Answers a file it writes itself, with no HTTP response, as a transfer of another
/// scheme would.
class NonHTTPDownloader final : public FennexZipDownloading {
public:
    explicit NonHTTPDownloader(std::string folder) : m_folder(std::move(folder)) {}
    [[nodiscard]] PlatformKit::DownloadResponse download(const std::string&) const override
    {
        // Tests point this at the folder that leftovers() looks through, so a file the installer
        // fails to delete is noticed.
        const std::string file = m_folder + "/download.tmp";
        TestSupport::writeTestFile(file, "zip");
        return {.file = file, .response = std::nullopt};
    }

private:
    std::string m_folder;
};

class FennexHostInstallTest : public ::testing::Test {
protected:
    // TMPDIR is set before a test body runs, so the temporary items of an install land where
    // leftovers() looks. The download folder is left for the installer to create.
    FennexHostInstallTest()
    {
        home.setEnv("TMPDIR", temporary);
        PlatformKit::createDirectories(temporary);
        PlatformKit::createDirectories(applications);
    }

    /// The bundle's entries under `prefix` ("" or "release/"): Info.plist, an executable
    /// and a link to it.
    static std::vector<ZipEntry> bundleEntries(const std::string& prefix, const std::string& bundleID,
                                               const std::string& build)
    {
        // An entry holds a name, its contents, an optional link target and an optional mode. The
        // link is relative to Contents, so it stays valid wherever the bundle is moved.
        return {
            {prefix + "Viewer.app/Contents/Info.plist", plistText(bundleID, build)},
            {prefix + "Viewer.app/Contents/MacOS/Viewer", "new binary " + build, std::nullopt, 0755},
            {prefix + "Viewer.app/Contents/Current", "", "MacOS/Viewer"},
        };
    }

    static std::string plistText(const std::string& bundleID, const std::string& build)
    {
        return R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>)"
               "<key>CFBundleIdentifier</key><string>" + bundleID + "</string>"
               "<key>CFBundleVersion</key><string>" + build + "</string></dict></plist>";
    }

    /// Serves a zip of the entries at the path; answers its URL.
    std::string serveZip(const std::string& path, const std::vector<ZipEntry>& entries)
    {
        // The path starts with a slash, so "/viewer-2.zip" lies at zips/viewer-2.zip. The file
        // stays there after serving, and tests use it later to sign or measure the zip.
        const std::string zip = home.file("zips" + path);
        PlatformKit::createDirectories(PlatformKit::deletingLastPathComponent(zip));
        TestSupport::makeZip(zip, entries);
        server.reply("GET", path, {.body = *PlatformKit::readFile(zip), .contentType = "application/zip"});
        return server.baseURL() + path;
    }

    /// The installed Viewer.app of build 1, with a file the new build does not have.
    std::string installOldViewer()
    {
        const std::string app = writeHostApp(applications, "Viewer.app", hostAppInfo(viewerID, "1"));
        TestSupport::writeTestFile(app + "/Contents/MacOS/Viewer", "old binary", 0755);
        TestSupport::writeTestFile(app + "/Contents/Resources/old-only", "old");
        return app;
    }

    /// The finding a scan of the installed build 1 makes for build 2 (version 2.0).
    [[nodiscard]] FennexHostOutdated::Finding finding(const std::string& url) const
    {
        // No signature, length or update key is set, so a test adds the ones it is about. The
        // scanned flag matters when the application has disappeared: without it the installer
        // refuses.
        return {.name = "Viewer.app", .bundleID = viewerID, .appPath = applications + "/Viewer.app",
                .installedBuild = "1", .publishedBuild = "2", .publishedShort = "2.0", .enclosureURL = url,
                .scanned = true};
    }

    /// Everything the runs left in the temporary folder, the download folder and beside
    /// the applications.
    [[nodiscard]] std::vector<std::string> leftovers() const
    {
        std::vector<std::string> found;
        for (const std::string& folder : {temporary, applications, downloads}) {
            // The download folder may not exist yet, and iterating over a missing folder would
            // throw.
            if (!std::filesystem::exists(folder)) {
                continue;
            }
            for (const auto& entry : std::filesystem::directory_iterator(folder)) {
                const std::string name = entry.path().filename().string();
                // The application itself is the one name expected to stay. Hidden names are listed
                // too, so a backup beside the application is found.
                if (name != "Viewer.app") {
                    found.push_back(name);
                }
            }
        }
        return found;
    }

    // The order of these members matters. The paths are derived from home, the downloader is built
    // on the session, and the installer on the engine and the downloader, so each has to follow
    // what it uses.
    TestSupport::TempHome home;
    const std::string temporary = home.file("tmp");
    const std::string applications = home.file("Applications");
    const std::string support = home.file("Library/Application Support/Varn");
    const std::string downloads = support + "/Downloads";
    TestSupport::LoopbackServer server;
    const PlatformKit::URLSession session;
    const URLSessionZipDownloader downloader{session};
    const VarnCoreKit::DownloadEngine engine;
    const FennexHostInstall install{engine, downloader};
};

// Examines the link itself and does not follow it, which is what lets a test tell a link from its
// target. A path that cannot be examined is reported and gives 0.
mode_t fileTypeAndMode(const std::string& path)
{
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status.st_mode;
}

// The application as a whole tree of one build: enough files to be killed among.
std::vector<ZipEntry> manyFileBundle(const std::string& build)
{
    std::vector<ZipEntry> entries = {
        {"Viewer.app/Contents/Info.plist",
         R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict><key>CFBundleIdentifier</key><string>)"
             + std::string(viewerID) + "</string><key>CFBundleVersion</key><string>" + build + "</string></dict></plist>"},
    };
    // Forty files are spread over eight folders, so f13 goes to r5. Each one contains its build
    // and its number, so a tree mixed from two builds equals neither reference.
    for (int i = 0; i < 40; ++i) {
        entries.push_back({"Viewer.app/Contents/Resources/r" + std::to_string(i % 8) + "/f" + std::to_string(i),
                           build + " " + std::to_string(i) + std::string(64, 'x')});
    }
    return entries;
}

// Serves two builds of the same application and keeps a snapshot of each as the reference for a
// whole tree. Tests alternate between the builds: they replace the installed one with the other,
// interrupt that, and compare what remains with the two references.
class HostReplacementSoakTest : public FennexHostInstallTest {
protected:
    HostReplacementSoakTest()
    {
        for (const std::string build : {"1", "2"}) {
            // Both lists grow together, so index 0 stands for build 1 and index 1 for build 2 in
            // urls as well as in trees.
            urls.push_back(serveZip("/" + build + ".zip", manyFileBundle(build)));
            engine.unzip(home.file("zips/" + build + ".zip"), home.file("reference/" + build));
            trees.push_back(TestSupport::treeSnapshot(home.file("reference/" + build + "/Viewer.app")));
        }
        server.reply("GET", "/gone.zip", {.status = 404, .body = "gone"});
        // Build 1 is installed through the real path, so the first round already replaces
        // something.
        install.apply(finding(urls[0]));
    }

    [[nodiscard]] std::string app() const { return applications + "/Viewer.app"; }

    /// The next replacement of the application, refused after it held the place.
    void nextOperation() const
    {
        // The download answers 404, so this replacement changes nothing itself. What it does on
        // the way is the clean-up after the killed run.
        EXPECT_THROW(install.apply(finding(server.baseURL() + "/gone.zip")), VarnCoreKit::DownloadError);
    }

    void expectNoLeftovers() const
    {
        EXPECT_EQ(leftovers(), std::vector<std::string>{});
        // Lock files, the download folder and names shaped like temporary folders may remain in
        // the support folder. Anything else there is a leftover.
        for (const auto& entry : std::filesystem::directory_iterator(support)) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name.ends_with(".lock") || entry.path() == downloads || TestSupport::isTemporaryFolderLook(name))
                << entry.path();
        }
    }

    std::vector<std::string> urls;
    std::vector<std::string> trees;
};

TEST_F(HostReplacementSoakTest, KilledReplacementsLeaveOneWholeApplication)
{
    // A fixed seed makes the random choices of the kill points repeatable.
    std::mt19937 random(20261216);
    int kills = 0;
    int oldAfter = 0;
    for (int round = 0; round < 4; ++round) {
        for (const TestSupport::KillPoint& point :
             TestSupport::standardKillPoints(static_cast<int>(VarnCoreKit::InstallStep::unpacking),
                                             static_cast<int>(VarnCoreKit::InstallStep::swapped),
                                             static_cast<int>(VarnCoreKit::InstallStep::removingOldTree))) {
            SCOPED_TRACE(point.name + ", round " + std::to_string(round));
            const std::string before = TestSupport::treeSnapshot(app());
            // The other build than the installed one is chosen each time, so old and new trees
            // differ and the outcome can be told apart.
            const std::string& next = before == trees[0] ? urls[1] : urls[0];
            ASSERT_TRUE(TestSupport::runAndKill(
                [&](const TestSupport::StepReport& reached) {
                    // The hook goes on an engine made for this run, so the fixture's own engine,
                    // used for the clean-up afterwards, reports no steps.
                    VarnCoreKit::DownloadEngine hooked;
                    hooked.setStepHook([&](VarnCoreKit::InstallStep step) { reached(static_cast<int>(step)); });
                    FennexHostInstall(hooked, downloader).apply(finding(next));
                },
                point, random));
            ++kills;
            const std::string after = TestSupport::treeSnapshot(app());
            // Either build is acceptable after a kill, as long as it is complete. Which one it was
            // is counted for the summary and not checked.
            ASSERT_TRUE(after == trees[0] || after == trees[1]) << "a torn or missing application";
            oldAfter += after == before ? 1 : 0;
            nextOperation();
            // Tidying up must not alter the application: the tree the kill left behind has to be
            // the same after the next command.
            EXPECT_EQ(TestSupport::treeSnapshot(app()), after);
            expectNoLeftovers();
        }
    }
    // Four rounds of four kill points. A lower number would mean that part of the run was skipped.
    EXPECT_EQ(kills, 16);
    std::cerr << "host replacement soak: " << kills << " kills, " << oldAfter << " left the old app, "
              << kills - oldAfter << " the new one\n";
}

// Where the file system cannot exchange names, a kill between the two renames leaves no
// application in place; the next command that scans or changes installs (here `software
// outdated`'s scan, or the replacement of another application) finishes the change
// before it looks, whichever application it is about.
TEST_F(HostReplacementSoakTest, WithoutAnExchangeAKillBetweenTheRenamesIsFinishedByTheNextCommand)
{
    // A step number for the gap between the renames. The same value goes to the report and to the
    // kill point, which is what makes the kill fall there.
    constexpr int betweenRenames = 100;
    // This application lies outside the applications folder, so the scan does not see it and
    // leftovers() does not list it.
    const std::string other = writeHostApp(home.file("Elsewhere"), "Other.app", hostAppInfo("net.kelvane.other", "1"));
    const NativeFennexReceive::URLSessionFetcher fetcher(session);
    std::mt19937 random(7);
    int kills = 0;
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        const std::string before = TestSupport::treeSnapshot(app());
        const std::string& next = before == trees[0] ? urls[1] : urls[0];
        ASSERT_TRUE(TestSupport::runAndKill(
            [&](const TestSupport::StepReport& reached) {
                // Refusing the exchange forces the fallback of two renames, and the callback runs
                // after the old application has moved away and before the new one has moved in.
                VarnCoreKit::DownloadEngine::swapSeams().refuseExchange = true;
                VarnCoreKit::DownloadEngine::swapSeams().betweenRenames = [&] { reached(betweenRenames); };
                install.apply(finding(next));
            },
            {"between the two renames", betweenRenames, true, 0}, random));
        ++kills;
        // The status is taken without following links, so even a dangling link in the
        // application's place would count as present.
        ASSERT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(app()))) << "killed with an app in place";

        // Even rounds recover through a scan, odd rounds through a failing replacement of another
        // application. Both must finish the interrupted change first.
        if (round % 2 == 0) {
            EXPECT_EQ(FennexHostOutdated::scan(applications, fetcher, support).size(), 0U);
        } else {
            EXPECT_THROW(install.apply({"Other.app", "net.kelvane.other", other, "1", "2", "2.0",
                                        server.baseURL() + "/gone.zip"}),
                         VarnCoreKit::DownloadError);
        }
        // The change is completed and not undone: the tree must be that of the build being
        // installed when the kill came.
        EXPECT_EQ(TestSupport::treeSnapshot(app()), trees[next == urls[0] ? 0 : 1]) << "the staged application";
        expectNoLeftovers();
    }
    std::cerr << "host replacement without an exchange: " << kills
              << " kills between the renames, every application back after the next command\n";

    // Not killed, the fallback replaces the application as the exchange does.
    VarnCoreKit::DownloadEngine::swapSeams().refuseExchange = true;
    install.apply(finding(urls[1]));
    // The seam is reached through the class and not through this fixture, so it would stay set for
    // later tests.
    VarnCoreKit::DownloadEngine::swapSeams().refuseExchange = false;
    EXPECT_EQ(TestSupport::treeSnapshot(app()), trees[1]);
}

}  // namespace

TEST_F(FennexHostInstallTest, ReplacesTheAppWithTheBundleFromTheZip)
{
    const std::string app = installOldViewer();
    // The bundle sits below a "release" folder in the zip, so the installer has to search for it
    // and cannot rely on the top level.
    const std::string url = serveZip("/viewer-2.zip", bundleEntries("release/", viewerID, "2"));

    install.apply(finding(url));

    EXPECT_EQ(PlatformKit::readFile(app + "/Contents/MacOS/Viewer"), "new binary 2");
    EXPECT_EQ(fileTypeAndMode(app + "/Contents/MacOS/Viewer") & 0777, 0755U);
    EXPECT_TRUE(S_ISLNK(fileTypeAndMode(app + "/Contents/Current")));
    EXPECT_EQ(std::filesystem::read_symlink(app + "/Contents/Current"), "MacOS/Viewer");
    // A file of the old build that the new one lacks must be gone. Copying the new files over the
    // old tree would leave it.
    EXPECT_FALSE(PlatformKit::fileExists(app + "/Contents/Resources/old-only"));
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
    ASSERT_EQ(server.requests("/viewer-2.zip").size(), 1U);
    // The zip is fetched without credentials.
    EXPECT_EQ(server.requests("/viewer-2.zip")[0].headers.count("authorization"), 0U);
}

// A file system that fails under the swap: the new bundle cannot move in and the old one
// cannot move back. The application waits under its backup name, and the note says so
// until a later command has put it back; a later replacement of it never takes that copy
// for a leftover.
TEST_F(FennexHostInstallTest, AnApplicationThatCouldNotBeMovedBackIsRestoredByTheNextCommand)
{
    const std::string app = installOldViewer();
    const std::string before = TestSupport::treeSnapshot(app);
    const std::string url = serveZip("/viewer-2.zip", bundleEntries("", viewerID, "2"));
    const NativeFennexReceive::URLSessionFetcher fetcher(session);
    // With the exchange refused, the old application is renamed away first; the injected error
    // then stops the new one from moving in. The seams are cleared before the check so that the
    // commands after this call meet a working file system.
    const auto failUnderTheSwap = [&] {
        VarnCoreKit::DownloadEngine::swapSeams().refuseExchange = true;
        VarnCoreKit::DownloadEngine::swapSeams().moveInError = EIO;
        EXPECT_ANY_THROW(install.apply(finding(url)));
        VarnCoreKit::DownloadEngine::swapSeams() = {};
        ASSERT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(app))) << "the failure was not injected";
    };

    // A command that only scans puts the old application back.
    failUnderTheSwap();
    (void)FennexHostOutdated::scan(applications, fetcher, support);
    // The snapshot covers the whole tree, so the restored application must equal the old one and
    // not merely exist.
    EXPECT_EQ(TestSupport::treeSnapshot(app), before);
    EXPECT_EQ(leftovers(), std::vector<std::string>{});

    // A replacement of the same application puts it back first, then replaces it.
    failUnderTheSwap();
    // The application is missing when this call starts. It has to come back from its backup name
    // before the replacement, or the backup could be lost as a leftover.
    install.apply(finding(url));
    EXPECT_EQ(PlatformKit::readFile(app + "/Contents/MacOS/Viewer"), "new binary 2");
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

TEST_F(FennexHostInstallTest, TheReplacedAppCanBeDeletedLater)
{
    const std::string app = installOldViewer();
    std::vector<std::function<void()>> deferred;
    VarnCoreKit::DownloadEngine windowed;
    // The engine hands over the deletion of the old tree as a function. Keeping it in a list shows
    // what the disk looks like before the deletion has run.
    windowed.setOldTreeRemoval([&](std::function<void()> deletion) { deferred.push_back(std::move(deletion)); });

    FennexHostInstall(windowed, downloader).apply(finding(serveZip("/viewer-2.zip", bundleEntries("", viewerID, "2"))));

    EXPECT_EQ(PlatformKit::readFile(app + "/Contents/MacOS/Viewer"), "new binary 2");
    ASSERT_EQ(deferred.size(), 1U);
    EXPECT_EQ(leftovers().size(), 1U) << "the old application waits hidden beside the new one";
    // Running the kept function removes the old application, so deleting later ends in the same
    // state as deleting at once.
    deferred.front()();
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

TEST_F(FennexHostInstallTest, CopiesTheAppIntoPlaceWhenItWasDeleted)
{
    const std::string url = serveZip("/viewer-2.zip", bundleEntries("", viewerID, "2"));
    // No application was installed, but the finding says that a scan read it, which is enough for
    // the installer to put a new copy in place.
    install.apply(finding(url));
    EXPECT_EQ(PlatformKit::readFile(applications + "/Viewer.app/Contents/MacOS/Viewer"), "new binary 2");
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

TEST_F(FennexHostInstallTest, FindsOnlyRealBundlesOutsideOtherBundles)
{
    const std::string root = home.file("unpacked");
    writeHostApp(root + "/release", "Viewer.app", hostAppInfo(viewerID, "2"));
    writeHostApp(root + "/nested/Outer.app/Contents/Helpers", "Inner.app", hostAppInfo("net.kelvane.inner", "2"));
    writeHostApp(root + "/.hidden", "Hidden.app", hostAppInfo("net.kelvane.hidden", "2"));
    writeHostApp(home.file("elsewhere"), "Linked.app", hostAppInfo("net.kelvane.linked", "2"));
    // One link leads straight to a bundle and the other to the folder holding it, so following
    // either of them would find the application.
    std::filesystem::create_symlink(home.file("elsewhere/Linked.app"), root + "/Linked.app");
    std::filesystem::create_symlink(home.file("elsewhere"), root + "/folder-link");

    // The expected path shows which bundle wins. Hidden folders are searched, the inside of
    // another bundle and links are not, and identifiers are compared with case, so "VIEWER" does
    // not match "viewer".
    const struct {
        const char* bundleID;
        std::optional<std::string> expected;
    } cases[] = {
        {viewerID, root + "/release/Viewer.app"},
        {"net.kelvane.hidden", root + "/.hidden/Hidden.app"},
        {"net.kelvane.inner", std::nullopt},   // inside another bundle
        {"net.kelvane.linked", std::nullopt},  // only reached through links
        {"net.kelvane.VIEWER", std::nullopt},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.bundleID);
        EXPECT_EQ(FennexHostInstall::findApp(root, testCase.bundleID), testCase.expected);
    }
    // A missing root gives no result and no exception.
    EXPECT_EQ(FennexHostInstall::findApp(home.file("missing"), viewerID), std::nullopt);
}

TEST_F(FennexHostInstallTest, AFolderThatCannotBeListedInFrontOfTheBundleIsPassedOver)
{
    TestSupport::UnlistableFolders unlistable(home.file("unpacked"));
    // The folder with the bundle has to be listed after one that cannot be read. Listed first, it
    // would be found before the search met the obstacle and the test would prove nothing.
    const std::string release = unlistable.makeListedAfterOne("release", "", [](const std::string& path) {
        writeHostApp(path, "Viewer.app", hostAppInfo(viewerID, "2"));
    });
    EXPECT_EQ(FennexHostInstall::findApp(home.file("unpacked"), viewerID), release + "/Viewer.app");
}

TEST_F(FennexHostInstallTest, EveryFailureLeavesTheOldAppAndNoTemporaryItem)
{
    const std::string app = installOldViewer();
    const std::string before = TestSupport::treeSnapshot(app);
    // This archive is valid and holds a complete bundle. Its identifier is the sole reason to
    // refuse it.
    const std::string wrongID = serveZip("/wrong.zip", bundleEntries("", "net.kelvane.other", "2"));
    const std::string escaping = serveZip("/escaping.zip", {{"../evil", "x"}, {"Viewer.app/Contents/Info.plist", "x"}});
    const std::string notZip = server.baseURL() + "/not-a-zip.zip";
    server.reply("GET", "/not-a-zip.zip", {.body = "plain text"});
    const std::string missing = server.baseURL() + "/missing.zip";

    using Check = std::function<void(const std::exception&)>;
    const auto downloadError = [](DownloadError::Kind kind, std::optional<std::string> text = std::nullopt) -> Check {
        // The inner function outlives this call, so it copies kind and text and does not refer to
        // them.
        return [=](const std::exception& error) {
            const auto* download = dynamic_cast<const DownloadError*>(&error);
            // The assertion leaves the check when the type is wrong, before the pointer is used.
            ASSERT_NE(download, nullptr) << error.what();
            EXPECT_EQ(download->kind(), kind);
            if (text) {
                EXPECT_EQ(download->what(), *text);
            }
        };
    };
    const auto invalidBaseURL = [](const std::string& text) -> Check {
        return [=](const std::exception& error) {
            const auto* sync = dynamic_cast<const SoftwareSyncError*>(&error);
            ASSERT_NE(sync, nullptr) << error.what();
            EXPECT_EQ(sync->kind(), SoftwareSyncError::Kind::invalidBaseURL);
            EXPECT_EQ(sync->text(), text);
        };
    };
    // The last field tells whether the server should see a request. The first four addresses are
    // refused from their text alone; the others fail after the server has answered.
    const struct {
        const char* name;
        std::string url;
        Check check;
        bool requested;
    } cases[] = {
        {"empty URL", "", invalidBaseURL(""), false},
        {"not a URL", "viewer.zip", invalidBaseURL("viewer.zip"), false},
        {"plain http to another machine", "http://cdn.example/viewer.zip",
         downloadError(DownloadError::Kind::insecureURL), false},
        {"not a web address", "ftp://127.0.0.1/viewer.zip", downloadError(DownloadError::Kind::insecureURL), false},
        {"404", missing, downloadError(DownloadError::Kind::badStatus, "Fennex zip HTTP 404 " + missing), true},
        {"wrong bundle id", wrongID,
         downloadError(DownloadError::Kind::bundleNotInArchive, "zip 안에 net.kelvane.viewer 번들이 없다"), true},
        {"escaping entry", escaping, downloadError(DownloadError::Kind::unsafeEntry), true},
        {"not a zip", notZip, downloadError(DownloadError::Kind::listingFailed), true},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The server remembers requests across all cases, so growth is measured from the count
        // before each one.
        const std::size_t requestsBefore = server.requests().size();
        try {
            install.apply(finding(testCase.url));
            ADD_FAILURE() << "applied";
        } catch (const std::exception& error) {
            testCase.check(error);
        }
        EXPECT_EQ(server.requests().size() > requestsBefore, testCase.requested);
        // The same two checks close each case: the old application is unchanged and nothing is
        // left in the folders, however far the replacement got.
        EXPECT_EQ(TestSupport::treeSnapshot(app), before);
        EXPECT_EQ(leftovers(), std::vector<std::string>{});
    }

    // A response that is not HTTP counts as status 0; its file goes too.
    const NonHTTPDownloader nonHTTP(temporary);
    try {
        FennexHostInstall(engine, nonHTTP).apply(finding("https://cdn.example/viewer.zip"));
        ADD_FAILURE() << "applied";
    } catch (const DownloadError& error) {
        EXPECT_STREQ(error.what(), "Fennex zip HTTP 0 https://cdn.example/viewer.zip");
    }
    EXPECT_EQ(leftovers(), std::vector<std::string>{});

    // The downloader's own failure passes on unchanged.
    const std::string closed = "http://127.0.0.1:9/viewer.zip";  // the discard port: nothing listens
    EXPECT_THROW(install.apply(finding(closed)), PlatformKit::URLError);
    EXPECT_EQ(TestSupport::treeSnapshot(app), before);
}

TEST_F(FennexHostInstallTest, WorksWhenTheTemporaryFolderIsOnAnotherFileSystem)
{
    struct stat shm {};
    struct stat apps {};
    // A rename cannot cross file systems, which is what this test is about. Equal device numbers
    // would mean that both folders share one, so the test is skipped.
    if (::stat("/dev/shm", &shm) != 0 || ::access("/dev/shm", W_OK) != 0 ||
        ::stat(applications.c_str(), &apps) != 0 || shm.st_dev == apps.st_dev) {
        GTEST_SKIP() << "no second writable file system";
    }
    // The process id keeps test runs at the same time out of each other's folder.
    const std::string otherTemporary = "/dev/shm/dorvale-host-" + std::to_string(::getpid());
    PlatformKit::createDirectories(otherTemporary);
    home.setEnv("TMPDIR", otherTemporary);
    const std::string app = installOldViewer();
    install.apply(finding(serveZip("/viewer-2.zip", bundleEntries("", viewerID, "2"))));
    EXPECT_EQ(PlatformKit::readFile(app + "/Contents/MacOS/Viewer"), "new binary 2");
    // leftovers() still looks at the fixture's first temporary folder, so the one used here needs
    // its own check.
    EXPECT_TRUE(std::filesystem::is_empty(otherTemporary));
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
    // This folder lies outside the test home, so it is removed by hand.
    std::filesystem::remove_all(otherTemporary);
}

TEST_F(FennexHostInstallTest, ARunningAppKeepsRunningWhileItIsReplaced)
{
    const std::string app = installOldViewer();
    // A real program takes the place of the text file written by installOldViewer, which is why
    // overwriting has to be allowed.
    std::filesystem::copy_file("/bin/sleep", app + "/Contents/MacOS/Viewer",
                               std::filesystem::copy_options::overwrite_existing);
    const std::string executable = app + "/Contents/MacOS/Viewer";
    // The program is told to sleep for 30 seconds, long enough to be running throughout the
    // replacement. The casts are needed because posix_spawn takes pointers to non-const
    // characters.
    char* const arguments[] = {const_cast<char*>("Viewer"), const_cast<char*>("30"), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, executable.c_str(), nullptr, nullptr, arguments, environ), 0);

    install.apply(finding(serveZip("/viewer-2.zip", bundleEntries("", viewerID, "2"))));

    EXPECT_EQ(PlatformKit::readFile(executable), "new binary 2");
    int status = 0;
    // Without waiting, waitpid answers 0 while the child is still running and its process id once
    // it has ended. The child is then killed and waited for so that it does not outlive the test.
    EXPECT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "the running app was stopped";
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
}

// The temporary folder is shared: another user's file under a name of ours is never
// touched, a name that only looks like one of ours (here with control characters) is the
// user's own, and a name of ours that cannot be removed is printed with no control
// character raw.
TEST_F(FennexHostInstallTest, TheSharedTemporaryFolderSweepTouchesOnlyOurOwnAndPrintsNoRawName)
{
    // Sets the modification time two days back, so that the item's age gives the sweep no reason
    // to spare it.
    const auto dayAndMoreOld = [](const std::string& path) {
        std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - std::chrono::hours(48));
    };
    const std::string foreign = temporary + "/fennex-1-0F0E0D0C-0B0A-4908-8706-050403020101.zip";
    TestSupport::writeTestFile(foreign, "not ours");
    dayAndMoreOld(foreign);
    // Giving a file away needs privileges that ordinary runs lack, so without them the test is
    // skipped before the rest is set up.
    if (::chown(foreign.c_str(), 65534, 65534) != 0) {
        GTEST_SKIP() << "cannot give a file to another user";
    }
    // This file keeps its fresh time, unlike the others, and the sweep must remove it all the
    // same.
    const std::string ours = temporary + "/fennex-1-0F0E0D0C-0B0A-4908-8706-050403020102.zip";
    TestSupport::writeTestFile(ours, "abandoned");
    // The start and end of the name fit, but the middle is an escape sequence and not an
    // identifier, so the sweep has to leave the file alone even though it is old.
    const std::string lookAlike = temporary + "/fennex-1-\x1b[31m.zip";
    TestSupport::writeTestFile(lookAlike, "the user's");
    dayAndMoreOld(lookAlike);
    const std::string stuck = temporary + "/host-fennex-0F0E0D0C-0B0A-4908-8706-050403020103";
    TestSupport::writeTestFile(stuck + "/inside", "kept by the file system");
    // The age is set after the file inside has been written, because creating an entry renews the
    // folder's modification time.
    dayAndMoreOld(stuck);
    // The folder is made immutable last, since it could no longer be filled or aged afterwards.
    const TestSupport::ImmutableItem immutable(stuck);

    installOldViewer();
    testing::internal::CaptureStderr();
    install.apply(finding(serveZip("/viewer-2.zip", bundleEntries("", viewerID, "2"))));
    const std::string printed = testing::internal::GetCapturedStderr();

    EXPECT_EQ(PlatformKit::readFile(foreign), "not ours");
    EXPECT_FALSE(PlatformKit::fileExists(ours));
    EXPECT_EQ(PlatformKit::readFile(lookAlike), "the user's");
    EXPECT_EQ(printed.find_first_of("\x1b\x07"), std::string::npos) << printed;
    // Where the file system does not support the flag, the folder can be removed like any other
    // and no message about it is due.
    if (immutable.isSet()) {
        EXPECT_NE(printed.find("host-fennex-"), std::string::npos) << "the stuck folder is named: " << printed;
    }
}

namespace {

/// An Info.plist of the viewer with its build, version and, when given, update key.
std::string viewerPlist(const std::string& build, const std::string& version,
                        const std::optional<std::string>& publicKey = std::nullopt)
{
    // Unlike plistText this one also gives a short version and, on request, the update key, which
    // the tests with signatures compare or verify against.
    return R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>)"
           "<key>CFBundleIdentifier</key><string>" + std::string(viewerID) + "</string>"
           "<key>CFBundleVersion</key><string>" + build + "</string>"
           "<key>CFBundleShortVersionString</key><string>" + version + "</string>"
           + (publicKey ? "<key>FXPublicEDKey</key><string>" + *publicKey + "</string>" : std::string())
           + "</dict></plist>";
}

// The installed Viewer.app of build 2 (version 2.0), which names `key` as its update key.
std::string installKeyedViewer(const std::string& applications, const std::string& key)
{
    // The installed build is 2, which leaves room for an older release, 1, and a newer one, 3.
    const std::string app = applications + "/Viewer.app";
    TestSupport::writeTestFile(app + "/Contents/Info.plist", viewerPlist("2", "2.0", key));
    TestSupport::writeTestFile(app + "/Contents/MacOS/Viewer", "binary 2", 0755);
    return app;
}

}  // namespace

TEST_F(FennexHostInstallTest, ASignedZipMustHoldTheOfferedBuildNoOlderThanTheInstalledOne)
{
    const TestSupport::SigningKey publisher;
    const std::string key = publisher.publicKeyBase64();
    const std::string app = installKeyedViewer(applications, key);
    const std::string before = TestSupport::treeSnapshot(app);

    // Makes a release that is consistent in itself: the plist in the zip, the finding and the
    // signature agree. The signature is taken over the file on disk, whose bytes are the ones
    // served.
    const auto signedRelease = [&](const std::string& build, const std::string& version) {
        const std::string path = "/viewer-" + build + ".zip";
        const std::string url = serveZip(path, {{"Viewer.app/Contents/Info.plist", viewerPlist(build, version, key)},
                                                {"Viewer.app/Contents/MacOS/Viewer", "binary " + build}});
        FennexHostOutdated::Finding offered = finding(url);
        // The finding helper assumes build 1 is installed, which does not fit the keyed
        // application.
        offered.installedBuild = "2";
        offered.publishedBuild = build;
        offered.publishedShort = version;
        offered.edSignature = publisher.signFile(home.file("zips" + path));
        return offered;
    };
    // The label in the finding changes while the zip and its signature stay as they were. The
    // signature still verifies, so the refusal has to come from comparing the offer with the plist
    // inside.
    FennexHostOutdated::Finding relabelled = signedRelease("1", "1.0");
    relabelled.publishedBuild = "9999";
    FennexHostOutdated::Finding otherVersion = signedRelease("3", "3.0");
    otherVersion.publishedShort = "9.0";
    // The relabelled zip holds build 1 but is offered as 9999, a mismatch. Labelled honestly,
    // build 1 is older than the installed 2 and is refused for that reason, as is "1b9", whose
    // letters must not upset the comparison.
    const struct {
        const char* name;
        FennexHostOutdated::Finding offered;
        DownloadError::Kind kind;
    } refused[] = {
        {"an old build labelled newer", relabelled, DownloadError::Kind::versionMismatch},
        {"another short version than the feed gives", otherVersion, DownloadError::Kind::versionMismatch},
        {"an old build labelled as it is", signedRelease("1", "1.0"), DownloadError::Kind::olderBuild},
        {"an older build with letters", signedRelease("1b9", "1.0"), DownloadError::Kind::olderBuild},
    };
    for (const auto& testCase : refused) {
        SCOPED_TRACE(testCase.name);
        try {
            install.apply(testCase.offered);
            ADD_FAILURE() << "replaced";
        } catch (const DownloadError& error) {
            EXPECT_EQ(error.kind(), testCase.kind) << error.what();
        }
        EXPECT_EQ(TestSupport::treeSnapshot(app), before) << "the old app, byte for byte";
        EXPECT_EQ(leftovers(), std::vector<std::string>{});
    }

    // The same application and key accept build 3, so the refusals above come from the versions
    // and not from the set-up.
    install.apply(signedRelease("3", "3.0"));
    EXPECT_EQ(PlatformKit::readFile(app + "/Contents/MacOS/Viewer"), "binary 3");
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

// Once the signed zip is downloaded, another zip of the application (its identifier and
// build, another program) takes its name: the signed one is checked and put in place.
TEST_F(FennexHostInstallTest, TheDownloadedZipIsCheckedAndUnpackedWhateverItsNameLeadsToThen)
{
    const TestSupport::SigningKey publisher;
    const std::string key = publisher.publicKeyBase64();
    const std::string app = installKeyedViewer(applications, key);
    const std::string url = serveZip("/viewer-3.zip", {{"Viewer.app/Contents/Info.plist", viewerPlist("3", "3.0", key)},
                                                       {"Viewer.app/Contents/MacOS/Viewer", "binary 3"}});
    const std::string theirs = home.file("zips/theirs.zip");
    // The other zip matches in identifier, build, version and key, so the checks of the plist
    // alone would let it through. The executable is what tells the two apart.
    TestSupport::makeZip(theirs, {{"Viewer.app/Contents/Info.plist", viewerPlist("3", "3.0", key)},
                                  {"Viewer.app/Contents/MacOS/Viewer", "their binary"}});
    FennexHostOutdated::Finding offered = finding(url);
    offered.installedBuild = "2";
    offered.publishedBuild = "3";
    offered.publishedShort = "3.0";
    // The signature belongs to the zip that was served first, not to the one that takes its name.
    offered.edSignature = publisher.signFile(home.file("zips/viewer-3.zip"));

    const RenamedOverDownloader renamed(temporary, home.file("zips/viewer-3.zip"), theirs);
    FennexHostInstall(engine, renamed).apply(offered);
    // Opening the file by name again after the download would have produced "their binary" or a
    // signature failure.
    EXPECT_EQ(PlatformKit::readFile(app + "/Contents/MacOS/Viewer"), "binary 3");
}

TEST_F(FennexHostInstallTest, AnAppThatCannotBeJudgedIsRefusedBeforeTheDownload)
{
    const TestSupport::SigningKey publisher;
    const std::string app = applications + "/Viewer.app";
    const std::string url = serveZip("/viewer-2.zip", bundleEntries("", viewerID, "2"));
    FennexHostOutdated::Finding unscanned = finding(url);
    // Nothing is known about this application: it is not on disk, and no scan has read whether it
    // names an update key.
    unscanned.scanned = false;

    // Each case carries a function that builds the state of the disk, because the states exclude
    // one another.
    const struct {
        const char* name;
        std::function<void()> prepare;
        FennexHostOutdated::Finding offered;
    } refused[] = {
        {"an Info.plist that cannot be read",
         [&] { TestSupport::writeTestFile(app + "/Contents/Info.plist", "<plist"); }, finding(url)},
        {"no Info.plist", [&] { PlatformKit::createDirectories(app + "/Contents"); }, finding(url)},
        {"a file in the app's place", [&] { TestSupport::writeTestFile(app, "not a bundle"); }, finding(url)},
        {"gone, and no scan read it", [] {}, unscanned},
    };
    for (const auto& testCase : refused) {
        SCOPED_TRACE(testCase.name);
        // The place is emptied before each case, so that the last one, which prepares nothing,
        // really finds no application.
        std::filesystem::remove_all(app);
        testCase.prepare();
        // The snapshot covers the folder around the application, since the application may be a
        // plain file or missing.
        const std::string before = TestSupport::treeSnapshot(applications);
        try {
            install.apply(testCase.offered);
            ADD_FAILURE() << "replaced unchecked";
        } catch (const DownloadError& error) {
            EXPECT_EQ(error.kind(), DownloadError::Kind::unverifiableInstall) << error.what();
        }
        EXPECT_EQ(TestSupport::treeSnapshot(applications), before);
        // The refusal comes before the transfer, so the server has seen no request for the zip.
        EXPECT_TRUE(server.requests("/viewer-2.zip").empty());
    }

    // Gone since a scan that read its key: the key still decides.
    std::filesystem::remove_all(app);
    FennexHostOutdated::Finding keyed = finding(url);
    keyed.scannedPublicKey = publisher.publicKeyBase64();
    // The scanned key demands a signature and this finding has none, so deleting the application
    // does not get round the check.
    EXPECT_THROW(install.apply(keyed), PlatformKit::SignatureError);
    EXPECT_FALSE(PlatformKit::fileExists(app));
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

TEST_F(FennexHostInstallTest, TheEnclosureLengthBoundsTheDownload)
{
    const std::string app = installOldViewer();
    const std::string before = TestSupport::treeSnapshot(app);
    std::vector<ZipEntry> entries = bundleEntries("", viewerID, "2");
    // Random text hardly compresses, so the zip stays far above the announced 1000 bytes.
    entries.push_back({"Viewer.app/Contents/Resources/data", TestSupport::randomText(200 * 1024)});
    FennexHostOutdated::Finding offered = finding(serveZip("/viewer-2.zip", entries));
    offered.enclosureLength = 1000;
    try {
        install.apply(offered);
        ADD_FAILURE() << "replaced";
    } catch (const PlatformKit::URLError& error) {
        // The transfer itself is stopped at the limit, which is why the error comes from the URL
        // layer and not from the checks of the zip.
        EXPECT_EQ(error.code(), PlatformKit::URLError::dataLengthExceedsMaximum) << error.what();
    }
    EXPECT_EQ(TestSupport::treeSnapshot(app), before);
    EXPECT_EQ(leftovers(), std::vector<std::string>{});

    // A length equal to the file size is accepted, so the bound includes its own value.
    offered.enclosureLength = static_cast<std::int64_t>(std::filesystem::file_size(home.file("zips/viewer-2.zip")));
    install.apply(offered);
    EXPECT_EQ(PlatformKit::readFile(app + "/Contents/MacOS/Viewer"), "new binary 2");
}

TEST_F(FennexHostInstallTest, ReplaceInstalledAppPutsTheBundleFoundBelowTheRootInPlace)
{
    const std::string app = installOldViewer();
    const std::string before = TestSupport::treeSnapshot(app);
    // The unpacked tree lies in the applications folder, where leftovers() would list it, so this
    // test checks the folders directly.
    const std::string root = applications + "/unpacked";
    const std::string found = writeHostApp(root + "/release", "Viewer.app", hostAppInfo(viewerID, "2"));
    TestSupport::writeTestFile(found + "/Contents/MacOS/Viewer", "new binary 2", 0755);

    try {
        // The search for the identifier comes before the installed application is touched, so a
        // bundle that is not found leaves everything in place.
        FennexHostInstall::replaceInstalledApp(app, root, "net.kelvane.other");
        ADD_FAILURE() << "replaced";
    } catch (const DownloadError& error) {
        EXPECT_EQ(error.kind(), DownloadError::Kind::bundleNotInArchive);
        EXPECT_STREQ(error.what(), "zip 안에 net.kelvane.other 번들이 없다");
    }
    EXPECT_EQ(TestSupport::treeSnapshot(app), before);

    FennexHostInstall::replaceInstalledApp(app, root, viewerID);
    EXPECT_EQ(PlatformKit::readFile(app + "/Contents/MacOS/Viewer"), "new binary 2");
    EXPECT_FALSE(PlatformKit::fileExists(app + "/Contents/Resources/old-only"));
    // The new bundle has moved out of this folder, and the old one that the swap may have put
    // there is gone as well.
    EXPECT_TRUE(std::filesystem::is_empty(root + "/release")) << "the replaced bundle is deleted";
}
