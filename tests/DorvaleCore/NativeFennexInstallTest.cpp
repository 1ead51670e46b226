/*
 * Runs NativeFennexInstall inside throwaway homes and checks what each install leaves behind: the
 * product folder, the installations file and the temporary folder. One fixture fetches zips over a
 * loopback server; the other copies signed zips from disk, so that installs can be killed, made to
 * fail, raced, renamed and replayed. Most checks take a text snapshot of a tree before an install
 * and compare it afterwards. The record is compared with the digest of the zip, so tree and record
 * have to change together or not at all.
 */
#include "DorvaleCore/NativeFennexInstall.h"

#include "DorvaleCore/SoftwareSyncError.h"
#include "DorvaleCore/URLSessionZipDownloader.h"

#include "KillSoak.h"
#include "LoopbackServer.h"
#include "RenamedOverDownloader.h"
#include "SigningKey.h"
#include "TempHome.h"
#include "TemporaryFolderLookName.h"
#include "ZipFixture.h"

#include "VarnCoreKit/AppPaths.h"
#include "VarnCoreKit/DownloadEngine.h"
#include "VarnCoreKit/DownloadError.h"
#include "VarnCoreKit/InstallDestination.h"
#include "VarnCoreKit/InstallationManager.h"
#include "VarnCoreKit/InstallationStore.h"

#include "PlatformKit/Ed25519.h"
#include "PlatformKit/FileSystem.h"
#include "PlatformKit/URLError.h"
#include "PlatformKit/Uuid.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>
#include <thread>

using namespace DorvaleCore;
using TestSupport::ScriptedReply;
using VarnCoreKit::DownloadError;
namespace fs = std::filesystem;

namespace {

// Hands out a file it writes itself, with the answer it is told to give.
class FakeZipDownloader final : public FennexZipDownloading {
public:
    explicit FakeZipDownloader(std::string folder) : m_folder(std::move(folder)) {}

    [[nodiscard]] PlatformKit::DownloadResponse download(const std::string& url) const override
    {
        // The URL is noted first, so the list's size numbers the file: the first call writes
        // download-1.tmp, the second download-2.tmp.
        asked.push_back(url);
        const std::string file = m_folder + "/download-" + std::to_string(asked.size()) + ".tmp";
        TestSupport::writeTestFile(file, "zip bytes");
        return PlatformKit::DownloadResponse{.file = file, .response = response};
    }

    // Left empty, it stands for an answer that is not HTTP, which the install reports as status 0.
    // A test that wants a successful download has to set it.
    std::optional<PlatformKit::HTTPURLResponse> response{};
    // Mutable because download() is const in the interface. Tests read it afterwards to tell
    // whether, and how often, a download was asked for.
    mutable std::vector<std::string> asked;

private:
    std::string m_folder;
};

// An Info.plist that declares no update key.
std::string keylessPlist(const std::string& build)
{
    // With no FXPublicEDKey in it, an installed app with this plist lets a later unsigned zip
    // replace it; the reinstall in the first test depends on that.
    return R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>)"
           "<key>CFBundleVersion</key><string>" + build + "</string></dict></plist>";
}

// Installs through the real URLSessionZipDownloader from a loopback server. State passes from one
// run to the next only through the folder on disk and the installations store, which is how a test
// sets up an installed product before it offers an update.
class NativeFennexInstallTest : public ::testing::Test {
protected:
    NativeFennexInstallTest()
    {
        // TMPDIR is moved into the test's own home, so a test can demand that the folder be empty
        // afterwards without meeting files of other programs.
        fs::create_directories(home.file("tmp"));
        home.setEnv("TMPDIR", home.file("tmp"));
        fs::create_directories(folder.path);
    }

    /// The local path of a zip that serveZip made.
    [[nodiscard]] std::string servedZip(const std::string& name) const { return home.file("zips/" + name); }

    /// Serves a zip of the entries; answers its URL and its digest.
    std::pair<std::string, std::string> serveZip(const std::string& name, const std::vector<TestSupport::ZipEntry>& entries)
    {
        // The zip stays on disk after it is served, so that a test can sign it or measure it
        // through servedZip.
        const std::string zip = home.file("zips/" + name);
        fs::create_directories(home.file("zips"));
        TestSupport::makeZip(zip, entries);
        server.reply("GET", "/zips/" + name,
                     ScriptedReply{.body = PlatformKit::readFile(zip).value(), .contentType = "application/zip"});
        // The digest is taken over the zip file itself, not over the unpacked tree; it is what the
        // record's bundleSha256 has to equal.
        return {server.baseURL() + "/zips/" + name, engine.sha256Hex(zip)};
    }

    void run(const SoftwareProductRow& row, const std::string& url, const FennexZipDownloading& via)
    {
        NativeFennexInstall(engine, via).run(row, url, folder, installations);
    }

    // The slug is the product id and the lower-cased name joined by dashes: 12 and "Viewer Pro"
    // give 12-viewer-pro. It has to follow the row below if that changes.
    [[nodiscard]] std::string productFolder() const { return folder.path + "/12-viewer-pro"; }

    // Members are built in the order they are declared. The home comes first because the folder
    // and the installations file take their paths from it, and it is destroyed last, after what
    // uses those paths.
    TestSupport::TempHome home;
    TestSupport::LoopbackServer server;
    PlatformKit::URLSession session;
    // Built from the session, so it has to stay declared below it.
    const URLSessionZipDownloader downloader{session};
    const VarnCoreKit::DownloadEngine engine;
    const VarnCoreKit::Folder folder{.id = "6F1C7B1E-4C1B-4D8A-9E3B-1A2B3C4D5E6F", .name = "Varn Apps",
                                     .path = home.file("Applications/Varn")};
    VarnCoreKit::InstallationStore installations{home.file("installations.json")};
    // The 123 bytes are not the size of any zip served here. The value is only expected to reach
    // the record unchanged.
    const SoftwareProductRow row{.productId = 12, .name = "Viewer Pro", .status = "notInstalled", .sizeBytes = 123};
};

TEST_F(NativeFennexInstallTest, InstallsIntoTheProductFolderAndRecordsTheZipDigest)
{
    const auto [first, firstDigest] = serveZip("v1.zip", {{.name = "Viewer.app/Contents/Info.plist", .contents = keylessPlist("1")},
                                                          {.name = "Viewer.app/Contents/MacOS/viewer", .contents = "old"}});
    run(row, first, downloader);
    // The snapshot names each entry with its content, so a surplus file fails this as surely as a
    // missing or altered one.
    EXPECT_EQ(TestSupport::treeSnapshot(productFolder()),
              "Viewer.app=dir\nViewer.app/Contents=dir\nViewer.app/Contents/Info.plist=file:" + keylessPlist("1") + "\n"
              "Viewer.app/Contents/MacOS=dir\nViewer.app/Contents/MacOS/viewer=file:old\n");
    ASSERT_EQ(installations.all().size(), 1U);
    const VarnCoreKit::Installation recorded = installations.all().front();
    EXPECT_EQ(recorded.folderId, folder.id);
    EXPECT_EQ(recorded.productId, 12);
    EXPECT_EQ(recorded.slug, "12-viewer-pro");
    EXPECT_EQ(recorded.name, "Viewer Pro");
    EXPECT_EQ(recorded.bundleSha256, firstDigest);
    // Taken from the row, not measured: the zip has another size.
    EXPECT_EQ(recorded.sizeBytes, 123);
    EXPECT_TRUE(fs::is_empty(home.file("tmp"))) << "no fennex- archive is left";
    const auto requests = server.requests("/zips/v1.zip");
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_FALSE(requests.front().headers.contains("authorization"));

    // Again, without a size: the folder is replaced and one record stays.
    const auto [second, secondDigest] = serveZip("v2.zip", {{.name = "Viewer.app/Contents/Info.plist", .contents = keylessPlist("2")}});
    SoftwareProductRow unsized = row;
    unsized.sizeBytes.reset();
    run(unsized, second, downloader);
    // The second zip has no MacOS folder. Its absence here shows that the old tree was replaced as
    // a whole and not unpacked over.
    EXPECT_EQ(TestSupport::treeSnapshot(productFolder()),
              "Viewer.app=dir\nViewer.app/Contents=dir\nViewer.app/Contents/Info.plist=file:" + keylessPlist("2") + "\n");
    ASSERT_EQ(installations.all().size(), 1U);
    EXPECT_EQ(installations.all().front().bundleSha256, secondDigest);
    // A row without a size is recorded as 0, and the 123 of the first install does not linger.
    EXPECT_EQ(installations.all().front().sizeBytes, 0);
    EXPECT_TRUE(fs::is_empty(home.file("tmp")));
}

// An Info.plist that declares the update key (any JSON-ish value written as is), and a
// short version when one is given.
std::string infoPlist(const std::string& keyElement, const std::string& build = "1",
                      const std::string& shortVersion = "")
{
    // The same arguments give the same bytes, so a test can check an installed plist by calling
    // this again instead of keeping a copy.
    return R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>)"
           "<key>CFBundleIdentifier</key><string>org.sample.viewer</string>"
           "<key>CFBundleVersion</key><string>" + build + "</string>"
           + (shortVersion.empty() ? std::string()
                                   : "<key>CFBundleShortVersionString</key><string>" + shortVersion + "</string>")
           + "<key>FXPublicEDKey</key>" + keyElement + "</dict></plist>";
}

// Installs v1, whose plist declares the publisher's key, then offers v2 with three unusable
// signatures and at last with the right one. The key that counts is the one in the installed app,
// as the closing step shows by changing only that copy.
TEST_F(NativeFennexInstallTest, AnAppWithAnUpdateKeyTakesOnlyZipsSignedWithIt)
{
    const TestSupport::SigningKey publisher;
    const TestSupport::SigningKey stranger;
    const auto [first, firstDigest] =
        serveZip("v1.zip", {{.name = "Viewer.app/Contents/Info.plist",
                             .contents = infoPlist("<string>" + publisher.publicKeyBase64() + "</string>")}});
    run(row, first, downloader);  // a first install has no key to check against
    const std::string installed = TestSupport::treeSnapshot(productFolder());
    const std::vector<VarnCoreKit::Installation> recorded = installations.all();

    const auto [second, secondDigest] =
        serveZip("v2.zip", {{.name = "Viewer.app/Contents/Info.plist",
                             .contents = infoPlist("<string>" + publisher.publicKeyBase64() + "</string>", "2")}});
    struct Case {
        std::string name;
        std::optional<std::string> signature;
        PlatformKit::SignatureError::Kind kind;
    };
    // The third case is signed by the right key but over v1's bytes, so the check has to cover the
    // content of the zip and not just who signed it.
    const Case refused[] = {
        {"no signature", std::nullopt, PlatformKit::SignatureError::Kind::missingSignature},
        {"another key's signature", stranger.signFile(servedZip("v2.zip")),
         PlatformKit::SignatureError::Kind::badSignature},
        {"the signature of another zip", publisher.signFile(servedZip("v1.zip")),
         PlatformKit::SignatureError::Kind::badSignature},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        SoftwareProductRow update = row;
        update.fennexEdSignature = c.signature;
        try {
            run(update, second, downloader);
            // Reached only when nothing was thrown. An exception of another type is not caught
            // here and fails the test by itself.
            ADD_FAILURE() << "installed";
        } catch (const PlatformKit::SignatureError& error) {
            EXPECT_EQ(error.kind(), c.kind);
        }
        // Compared with the state after the first install in each round, so a refusal that damaged
        // anything would also show in the rounds after it.
        EXPECT_EQ(TestSupport::treeSnapshot(productFolder()), installed);
        EXPECT_EQ(installations.all(), recorded);
        EXPECT_TRUE(fs::is_empty(home.file("tmp")));
    }

    SoftwareProductRow signedUpdate = row;
    signedUpdate.fennexEdSignature = publisher.signFile(servedZip("v2.zip"));
    // Has to equal the CFBundleVersion inside v2.zip, because a signed zip is also held to the
    // build its feed gives.
    signedUpdate.fennexBuild = "2";
    run(signedUpdate, second, downloader);
    EXPECT_EQ(PlatformKit::readFile(productFolder() + "/Viewer.app/Contents/Info.plist"),
              infoPlist("<string>" + publisher.publicKeyBase64() + "</string>", "2"));
    EXPECT_EQ(installations.all().front().bundleSha256, secondDigest);

    // A key the app declares in a form that cannot be used refuses every zip.
    TestSupport::writeTestFile(productFolder() + "/Viewer.app/Contents/Info.plist", infoPlist("<integer>7</integer>"));
    // The row and the zip are the ones that were accepted just before; only the installed plist
    // differs. An unusable key must therefore not be read as no key, which would let the zip in.
    EXPECT_THROW(run(signedUpdate, second, downloader), PlatformKit::SignatureError);
    EXPECT_TRUE(fs::is_empty(home.file("tmp")));
}

TEST_F(NativeFennexInstallTest, AnswerOutsideTwoHundredsChangesNothingAndLeavesNoDownload)
{
    server.reply("GET", "/zips/gone.zip", ScriptedReply{.status = 404, .body = "not here"});
    // Writes a real file into the watched temporary folder and gives no HTTP answer, so the
    // install has something to clean up even though no status came.
    FakeZipDownloader notHTTP(home.file("tmp"));
    struct Case {
        std::string name;
        // A reference, so the downloaders have to outlive the table; both do, one as a member and
        // one as a local declared above.
        const FennexZipDownloading& via;
        std::string text;
    };
    const std::string url = server.baseURL() + "/zips/gone.zip";
    const Case cases[] = {
        {"404", downloader, "Fennex zip HTTP 404 " + url},
        {"not HTTP", notHTTP, "Fennex zip HTTP 0 " + url},
    };
    // The destination's lock file stays, as every install's does; and the sweep that runs
    // with each install may remember a clean look into the temporary folder, depending on
    // how long ago that folder last changed.
    const auto withoutKeptFiles = [](const std::string& tree) {
        // Works on the snapshot's text, one "path=kind" line at a time, and keeps the lines whose
        // last path component is neither a lock file nor a remembered look. For "a/b.lock=dir" the
        // path is "a/b.lock" and the name "b.lock", so the line is dropped.
        std::string kept;
        std::size_t start = 0;
        while (start < tree.size()) {
            const std::size_t end = tree.find('\n', start);
            const std::string line = tree.substr(start, end - start);
            const std::string path = line.substr(0, line.find('='));
            // For an entry at the top level rfind finds no slash and returns npos; adding 1 wraps
            // to 0, so the whole path is the name.
            const std::string name = path.substr(path.rfind('/') + 1);
            if (!name.ends_with(".lock") && !TestSupport::isTemporaryFolderLook(name)) {
                kept += line + "\n";
            }
            // A last line without a newline ends the loop by moving start to the end of the text;
            // npos + 1 would wrap to 0 and begin again.
            start = end == std::string::npos ? tree.size() : end + 1;
        }
        return kept;
    };
    // So does the per-user download folder the zip is written to.
    (void)VarnCoreKit::InstallDestination::downloadFolder(VarnCoreKit::AppPaths::support());
    // Taken after the download folder exists, so that its creation does not look like a change,
    // and once for both cases, so the second also covers what the first left.
    const std::string before = withoutKeptFiles(TestSupport::treeSnapshot(home.path()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            run(row, url, c.via);
            ADD_FAILURE() << "installed";
        } catch (const DownloadError& error) {
            EXPECT_EQ(error.kind(), DownloadError::Kind::badStatus);
            EXPECT_EQ(error.message(), c.text);
        }
        EXPECT_EQ(withoutKeptFiles(TestSupport::treeSnapshot(home.path())), before)
            << "the download is gone, nothing else changed";
        // A failed first install must not even create an empty installations file.
        EXPECT_FALSE(PlatformKit::fileExists(home.file("installations.json")));
    }
    // Asked once for its one case: a bad answer is not tried again.
    EXPECT_EQ(notHTTP.asked.size(), 1U);
}

TEST_F(NativeFennexInstallTest, AnEscapingEntryLeavesNoArchiveAndNoRecord)
{
    // The harmless entry comes first, so a check made only while reaching each entry would already
    // have unpacked something. The whole archive has to be refused, with no product folder left
    // from the good part.
    const auto [url, digest] = serveZip("evil.zip", {{.name = "Viewer.app/Contents/Info.plist", .contents = "x"},
                                                     {.name = "../escaped", .contents = "x"}});
    EXPECT_THROW(run(row, url, downloader), DownloadError);
    EXPECT_TRUE(fs::is_empty(home.file("tmp")));
    EXPECT_TRUE(installations.all().empty());
    EXPECT_FALSE(PlatformKit::fileExists(productFolder()));
    EXPECT_FALSE(PlatformKit::fileExists(folder.path + "/../escaped"));
}

TEST_F(NativeFennexInstallTest, TheInstallFolderIsCreatedOnlyOnceTheDownloadSucceeded)
{
    // Undoes what the fixture's constructor made, so that the folder's existence afterwards says
    // whether the install created it. The failed download has to leave it absent and the good one
    // has to bring it back.
    fs::remove_all(folder.path);
    server.reply("GET", "/zips/gone.zip", ScriptedReply{.status = 404, .body = "not here"});
    EXPECT_THROW(run(row, server.baseURL() + "/zips/gone.zip", downloader), DownloadError);
    EXPECT_FALSE(fs::exists(folder.path));

    const auto [url, digest] = serveZip("v1.zip", {{.name = "Viewer.app/Contents/Info.plist", .contents = keylessPlist("1")}});
    run(row, url, downloader);
    EXPECT_TRUE(fs::is_directory(productFolder() + "/Viewer.app"));
}

TEST_F(NativeFennexInstallTest, OnlyTheFeedsOwnLengthBoundsTheZip)
{
    // Its zip is larger than the store's size and the margin.
    const std::string data = TestSupport::randomText(200 * 1024);
    // Random text packs poorly, so the 204800 bytes stay far above both the 123 of the store's row
    // and the 1000 of the last case.
    const auto [url, digest] = serveZip("large.zip", {{.name = "Viewer.app/Contents/Info.plist", .contents = keylessPlist("1")},
                                                      {.name = "Viewer.app/Contents/Resources/data", .contents = data}});
    const auto zipSize = static_cast<std::int64_t>(fs::file_size(servedZip("large.zip")));
    // The store's row gives the size of a bundle it does not offer.
    const SoftwareProductRow storeRow{.productId = 12, .name = "Viewer Pro", .status = "notInstalled", .sizeBytes = 123};
    const NativeFennexReceive::Hit hit{.productId = 12, .bundleID = "org.sample.viewer", .zipURL = url, .build = "1"};

    // The feed's length is the only thing that varies. The first case shows that the store's 123
    // bytes are no limit, the second that a zip of exactly the stated length passes, the third
    // that a longer one is cut off.
    const struct {
        const char* name;
        std::optional<std::int64_t> feedLength;
        bool installs;
    } cases[] = {
        {"no length in the feed", std::nullopt, true},
        {"the zip's length", zipSize, true},
        {"a length the zip runs past", 1000, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Only the tree is removed, so each case starts without an installed app and a refusal can
        // be told by the folder still being absent.
        fs::remove_all(productFolder());
        NativeFennexReceive::Hit offered = hit;
        offered.sizeBytes = testCase.feedLength;
        try {
            run(storeRow.markingFennexAvailable(offered), url, downloader);
            EXPECT_TRUE(testCase.installs);
            // Compared inside EXPECT_TRUE, a mismatch does not print two strings of 200 KB.
            EXPECT_TRUE(PlatformKit::readFile(productFolder() + "/Viewer.app/Contents/Resources/data") == data);
        } catch (const PlatformKit::URLError& error) {
            EXPECT_FALSE(testCase.installs) << error.what();
            EXPECT_EQ(error.code(), PlatformKit::URLError::dataLengthExceedsMaximum);
            // The 1000 is the third case's feed length; changing one means changing the other.
            EXPECT_STREQ(error.what(), "The archive runs past the 1000 bytes its feed gives for it.");
            EXPECT_FALSE(fs::exists(productFolder()));
        }
        EXPECT_TRUE(fs::is_empty(home.file("tmp")));
    }
}

TEST_F(NativeFennexInstallTest, RefusesWhatItMayNotDownloadBeforeAnyRequest)
{
    FakeZipDownloader fake(home.file("tmp"));
    // The fake would answer any request with success, so an empty list of asked URLs can only mean
    // that the URL was refused beforehand.
    fake.response = PlatformKit::HTTPURLResponse{.statusCode = 200};
    struct Case {
        std::string url;
        bool parses;  // false: SoftwareSyncError invalidBaseURL; true: DownloadError insecureURL
    };
    const Case cases[] = {
        {"http://cdn.example/viewer.zip", true},
        {"ftp://127.0.0.1/viewer.zip", true},
        {"not a url", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        try {
            run(row, c.url, fake);
            ADD_FAILURE() << "installed";
        } catch (const DownloadError& error) {
            EXPECT_TRUE(c.parses);
            EXPECT_EQ(error.kind(), DownloadError::Kind::insecureURL);
            EXPECT_EQ(error.message(), "Fennex zip must come over https: " + c.url);
        } catch (const SoftwareSyncError& error) {
            EXPECT_FALSE(c.parses);
            EXPECT_EQ(error.kind(), SoftwareSyncError::Kind::invalidBaseURL);
        }
    }
    // Checked once after the loop, so it covers the four URLs together.
    EXPECT_TRUE(fake.asked.empty());
    EXPECT_TRUE(installations.all().empty());
}

// Hands out a copy of a local zip, as the CDN would have sent it.
class CopyingDownloader final : public FennexZipDownloading {
public:
    CopyingDownloader(std::string folder, std::string zip) : m_folder(std::move(folder)), m_zip(std::move(zip)) {}

    // The URL is ignored: the zip is fixed when the object is made. Callers still have to pass an
    // address that the install accepts before it asks.
    [[nodiscard]] PlatformKit::DownloadResponse download(const std::string&) const override
    {
        // Part of a fresh UUID keeps the names of parallel downloads apart, since two installs can
        // write to the same folder at once.
        const std::string file = m_folder + "/CFNetworkDownload_" + PlatformKit::newUuidString().substr(0, 6) + ".tmp";
        // A copy, because the install clears its download away while the release's own zip is
        // needed again in later rounds. The call throws when the source does not exist, which one
        // test uses to make a download fail.
        fs::copy_file(m_zip, file);
        return PlatformKit::DownloadResponse{.file = file, .response = PlatformKit::HTTPURLResponse{.statusCode = 200}};
    }

private:
    std::string m_folder;
    std::string m_zip;
};

// One signed release of a product whose app declares its update key.
struct Release {
    // The CFBundleVersion in the zip's plist, which offer() also gives as the feed's build.
    std::string build{};
    std::string zip{};
    std::string digest{};
    std::string tree{};  ///< the product folder's snapshot once it is installed
    // Made with the publisher's key over the zip file, so a repacked zip needs a new one.
    std::string signature{};
};

// Feed installs over an installed product, as the transaction that replaces every
// installed tree must keep them: killed, failing, racing, renamed and replayed.
class FeedReplacementTest : public ::testing::Test {
protected:
    FeedReplacementTest()
    {
        fs::create_directories(home.file("tmp"));
        home.setEnv("TMPDIR", home.file("tmp"));
        fs::create_directories(folder.path);
        // Two builds of one version, so that either may replace the other.
        for (const std::string tag : {"a", "b"}) {
            // Both are build "1" and differ in the contents of their files, so their trees and
            // digests tell them apart. The position matters: tests take releases[0] as the one
            // installed first and releases[1] as the update.
            releases.push_back(makeRelease("1", tag));
        }
    }

    /// Where the command line's downloader writes a zip: the support folder's own.
    [[nodiscard]] std::string downloads() const
    {
        // The test's home serves as the support folder, so the downloads share a volume and a
        // cleanup check with the rest of the fixture.
        return VarnCoreKit::InstallDestination::downloadFolder(home.path());
    }

    // Enough files that unpacking and deleting take a moment to be killed in; the tag
    // tells releases of one build apart.
    Release makeRelease(const std::string& build, const std::string& tag)
    {
        std::vector<TestSupport::ZipEntry> entries = {
            {.name = "Viewer.app/Contents/Info.plist",
             .contents = infoPlist("<string>" + publisher.publicKeyBase64() + "</string>", build)},
        };
        // Forty files spread over eight folders. For i = 9 in release "1a" the path ends in r1/f9
        // and the content is "1a 9" followed by 64 times x, so a file from the wrong release shows
        // up in a snapshot.
        for (int i = 0; i < 40; ++i) {
            entries.push_back({.name = "Viewer.app/Contents/Resources/r" + std::to_string(i % 8) + "/f" + std::to_string(i),
                               .contents = build + tag + " " + std::to_string(i) + std::string(64, 'x')});
        }
        const std::string name = build + tag;
        Release release{.build = build, .zip = home.file("zips/" + name + ".zip")};
        fs::create_directories(home.file("zips"));
        TestSupport::makeZip(release.zip, entries);
        release.digest = engine.sha256Hex(release.zip);
        release.signature = publisher.signFile(release.zip);
        // The reference tree is unpacked by the engine the installs use, so its snapshot matches
        // an installed folder in full. It lies outside the install folder, where the checks for
        // leftovers would otherwise find it.
        engine.unzip(release.zip, home.file("reference/" + name));
        release.tree = TestSupport::treeSnapshot(home.file("reference/" + name));
        return release;
    }

    [[nodiscard]] SoftwareProductRow offer(const Release& release, const std::string& name = "Viewer Pro") const
    {
        // The one byte is far below the real size of the zip; installs go through all the same,
        // because the store's size is not a limit. The name decides the slug, so passing "Viewer"
        // offers the same product 12 under 12-viewer.
        SoftwareProductRow offered{.productId = 12, .name = name, .status = "installed", .sizeBytes = 1};
        offered.fennexEdSignature = release.signature;
        offered.fennexBuild = release.build;
        return offered;
    }

    // The default engine is a temporary that lives until the call returns. Tests pass their own to
    // hook into the steps of the install.
    void install(const SoftwareProductRow& offered, const Release& release, VarnCoreKit::InstallationStore& store,
                 const VarnCoreKit::DownloadEngine& using_ = VarnCoreKit::DownloadEngine()) const
    {
        const CopyingDownloader copying(downloads(), release.zip);
        // Nothing is requested from this address. It is there to pass the URL check, which accepts
        // plain http for loopback.
        NativeFennexInstall(using_, copying).run(offered, "http://127.0.0.1/viewer.zip", folder, store);
    }

    [[nodiscard]] std::string destination(const std::string& slug = "12-viewer-pro") const
    {
        return folder.path + "/" + slug;
    }

    /// The record, read afresh as another program would.
    [[nodiscard]] std::optional<VarnCoreKit::Installation> recorded() const
    {
        // A new store on each call reads what is in the file, not what the store used by the
        // install holds in memory.
        return VarnCoreKit::InstallationStore(storeFile).installation(folder.id, 12);
    }

    /// The destination holds one whole release, and the record names it; or neither is there.
    void expectRecordNamesTheTree(const std::string& slug = "12-viewer-pro") const
    {
        // Looks at the entry itself without following links, so a dangling link counts as
        // something left there.
        if (!fs::exists(fs::symlink_status(destination(slug)))) {
            EXPECT_EQ(recorded(), std::nullopt);
            return;
        }
        const std::string tree = TestSupport::treeSnapshot(destination(slug));
        // Only the two releases made by the constructor are known here, so a test that installs
        // another one cannot use this check. A failed ASSERT leaves this function but not the test
        // that called it.
        ASSERT_TRUE(tree == releases[0].tree || tree == releases[1].tree) << "a torn tree";
        ASSERT_TRUE(recorded().has_value());
        EXPECT_EQ(recorded()->bundleSha256, tree == releases[0].tree ? releases[0].digest : releases[1].digest);
        EXPECT_EQ(recorded()->slug, slug);
    }

    /// Nothing of ours beside the destination, in the temporary folder or the support folder.
    void expectNoLeftovers() const
    {
        // Compares with the default slug, so it fits tests that end with 12-viewer-pro or with an
        // empty folder; a product left under another name would be reported.
        for (const auto& entry : fs::directory_iterator(folder.path)) {
            EXPECT_EQ(entry.path().string(), destination()) << "left over";
        }
        for (const auto& entry : fs::directory_iterator(home.file("tmp"))) {
            ADD_FAILURE() << "left in the temporary folder: " << entry.path().filename().string();
        }
        // The support folder keeps some files for good, so only the names of unfinished work are
        // refused: notes of a pending change and half-written files. The Downloads folder may stay
        // but has to be empty.
        for (const auto& entry : fs::directory_iterator(home.path())) {
            const std::string name = entry.path().filename().string();
            EXPECT_FALSE(name.ends_with(".pending") || name.find(".tmp-") != std::string::npos) << "left: " << name;
            if (name == "Downloads") {
                EXPECT_TRUE(fs::is_empty(entry.path()));
            }
        }
    }

    TestSupport::TempHome home;
    const TestSupport::SigningKey publisher;
    // Signs correctly with the wrong key, which tests the choice of key and not just the form of
    // the signature.
    const TestSupport::SigningKey stranger;
    const VarnCoreKit::DownloadEngine engine;
    const VarnCoreKit::Folder folder{.id = "6F1C7B1E-4C1B-4D8A-9E3B-1A2B3C4D5E6F", .name = "Varn Apps",
                                     .path = home.file("Applications/Varn")};
    const std::string storeFile = home.file("installations.json");
    std::vector<Release> releases;
};

// Installs the two releases over each other in turn and kills each install at a chosen point. The
// destination then has to hold one whole release, old or new, and the following operation has to
// bring the record in line with it and clear away what was left.
TEST_F(FeedReplacementTest, KilledFeedInstallsLeaveOneWholeTreeThatTheRecordNames)
{
    {
        VarnCoreKit::InstallationStore store(storeFile);
        install(offer(releases[0]), releases[0], store);
    }
    // The fixed seed repeats the random choices from run to run, though where a kill lands still
    // depends on the machine.
    std::mt19937 random(20261215);
    int kills = 0;
    int oldAfter = 0;
    for (int round = 0; round < 4; ++round) {
        for (const TestSupport::KillPoint& point :
             TestSupport::standardKillPoints(static_cast<int>(VarnCoreKit::InstallStep::unpacking),
                                             static_cast<int>(VarnCoreKit::InstallStep::swapped),
                                             static_cast<int>(VarnCoreKit::InstallStep::removingOldTree))) {
            SCOPED_TRACE(point.name + ", round " + std::to_string(round));
            const std::string before = TestSupport::treeSnapshot(destination());
            // The release that is not installed now is offered next, so old and new trees differ
            // and the snapshot afterwards tells which side of the exchange the kill fell on.
            const Release& next = before == releases[0].tree ? releases[1] : releases[0];
            ASSERT_TRUE(TestSupport::runAndKill(
                [&](const TestSupport::StepReport& reached) {
                    // Engine and store are made inside the callback, so the killed install shares
                    // neither with the test. The hook passes each step on as a number, the form in
                    // which the kill points name it.
                    VarnCoreKit::DownloadEngine hooked;
                    hooked.setStepHook([&](VarnCoreKit::InstallStep step) { reached(static_cast<int>(step)); });
                    VarnCoreKit::InstallationStore store(storeFile);
                    install(offer(next), next, store, hooked);
                },
                point, random));
            ++kills;
            const std::string after = TestSupport::treeSnapshot(destination());
            // A missing folder fails too: a reader must find one of the two releases even right
            // after the kill, before anything has been repaired.
            ASSERT_TRUE(after == releases[0].tree || after == releases[1].tree) << "a torn or missing tree";
            oldAfter += after == before ? 1 : 0;

            // The next operation, even one refused, puts the record right and sweeps.
            VarnCoreKit::InstallationStore store(storeFile);
            SoftwareProductRow forged = offer(next);
            // The stranger's signature makes sure that this install is refused, so what changes on
            // disk now comes from the repair and not from a completed update.
            forged.fennexEdSignature = stranger.signFile(next.zip);
            EXPECT_THROW(install(forged, next, store), PlatformKit::SignatureError);
            expectRecordNamesTheTree();
            expectNoLeftovers();
        }
    }
    // Four points in each of four rounds. A change in the number of standard kill points has to be
    // followed here.
    EXPECT_EQ(kills, 16);
    // The split between old and new depends on timing, so it is printed and not checked.
    std::cerr << "feed install soak: " << kills << " kills, " << oldAfter << " left the old tree, "
              << kills - oldAfter << " the new one\n";
}

TEST_F(FeedReplacementTest, AFailedRecordPutsTheOldTreeBackByteForByte)
{
    VarnCoreKit::InstallationStore store(storeFile);
    install(offer(releases[0]), releases[0], store);
    const std::string before = TestSupport::treeSnapshot(folder.path);
    const auto record = recorded();

    VarnCoreKit::DownloadEngine failing;
    // Throws at the step where the record is about to be written, as a full disk would. The new
    // tree must then be given up again, and the error has to reach the caller as it was thrown.
    failing.setStepHook([](VarnCoreKit::InstallStep step) {
        if (step == VarnCoreKit::InstallStep::recording) {
            throw PlatformKit::FileError("No space left on device");
        }
    });
    EXPECT_THROW(install(offer(releases[1]), releases[1], store, failing), PlatformKit::FileError);
    // The snapshot covers the whole install folder, so a staging or set-aside tree beside the
    // product would fail it as well.
    EXPECT_EQ(TestSupport::treeSnapshot(folder.path), before);
    EXPECT_EQ(recorded(), record);
    expectNoLeftovers();

    // A first install whose record fails leaves nothing that no record names.
    fs::remove_all(destination());
    // The tree was just deleted and this drops the record, so the next install finds no trace of
    // the product and counts as a first one.
    VarnCoreKit::InstallationManager(store).remove(folder, 12);
    EXPECT_THROW(install(offer(releases[1]), releases[1], store, failing), PlatformKit::FileError);
    EXPECT_TRUE(fs::is_empty(folder.path));
    EXPECT_EQ(recorded(), std::nullopt);
}

// Six rounds: 0 and 1 run two installs at once, 2 and 4 start an install and remove the product
// meanwhile, 3 and 5 start the removal first. Who wins is left open; the tree and the record have
// to agree either way.
TEST_F(FeedReplacementTest, InstallsAndRemovalsOfOneProductAtOnceKeepRecordAndTreeTogether)
{
    {
        VarnCoreKit::InstallationStore store(storeFile);
        install(offer(releases[0]), releases[0], store);
    }
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        // Each as another program would: its own store over the same file.
        VarnCoreKit::InstallationStore one(storeFile);
        VarnCoreKit::InstallationStore two(storeFile);
        // Matters from round 2 on: rounds 2 and 4 install releases[0], rounds 3 and 5 releases[1].
        const Release& release = releases[static_cast<std::size_t>(round % 2)];
        std::exception_ptr failure;
        if (round < 2) {
            // Two feed installs at once.
            std::jthread first([&] { install(offer(releases[0]), releases[0], one); });
            std::jthread second([&] {
                try {
                    install(offer(releases[1]), releases[1], two);
                } catch (...) {
                    failure = std::current_exception();
                }
            });
        } else if (round % 2 == 0) {
            // The install first, the removal while it runs.
            std::jthread installing([&] {
                // An exception that left the thread's function would end the whole program, so it
                // is carried out in failure and reported after the round.
                try {
                    install(offer(release), release, one);
                } catch (...) {
                    failure = std::current_exception();
                }
            });
            // Gives the install a head start, but promises no order. On a slow machine the removal
            // may still come first, and the checks below accept that.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            VarnCoreKit::InstallationManager(two).remove(folder, 12);
        } else {
            // The removal first, the install right behind it.
            std::jthread removing([&] { VarnCoreKit::InstallationManager(two).remove(folder, 12); });
            try {
                install(offer(release), release, one);
            } catch (...) {
                failure = std::current_exception();
            }
        }
        // The threads are joined when their branch ends, so failure is no longer written to and
        // both changes are over by now.
        EXPECT_FALSE(failure) << "an install lost its staging tree to another change";
        expectRecordNamesTheTree();
        for (const auto& entry : fs::directory_iterator(folder.path)) {
            EXPECT_EQ(entry.path().string(), destination()) << "left over";
        }
        // When the removal came last, the product is put back, so that the next round again starts
        // with something to replace or remove.
        if (!fs::exists(destination())) {
            VarnCoreKit::InstallationStore store(storeFile);
            install(offer(releases[0]), releases[0], store);
        }
    }
}

// The product keeps its id 12 but its name changes from "Viewer" to "Viewer Pro", and with it the
// folder from 12-viewer to 12-viewer-pro. The update has to be checked against the app in the old
// folder and has to take that folder away.
TEST_F(FeedReplacementTest, ARenamedProductStillNeedsItsSignatureAndLeavesOneFolder)
{
    VarnCoreKit::InstallationStore store(storeFile);
    install(offer(releases[0], "Viewer"), releases[0], store);
    const std::string before = TestSupport::treeSnapshot(folder.path);
    const auto record = recorded();
    ASSERT_EQ(record->slug, "12-viewer");

    struct Case {
        std::string name;
        std::optional<std::string> signature;
    };
    // No folder exists yet under the new name. An install that looked only there would take this
    // for a first install and let both cases through, so the key has to come from the folder that
    // the record names.
    const Case refused[] = {{"unsigned", std::nullopt}, {"signed by another key", stranger.signFile(releases[1].zip)}};
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        SoftwareProductRow renamed = offer(releases[1]);
        renamed.fennexEdSignature = c.signature;
        EXPECT_THROW(install(renamed, releases[1], store), PlatformKit::SignatureError);
        EXPECT_EQ(TestSupport::treeSnapshot(folder.path), before) << "the old app, byte for byte";
        EXPECT_EQ(recorded(), record);
    }

    install(offer(releases[1]), releases[1], store);
    std::vector<std::string> folders;
    for (const auto& entry : fs::directory_iterator(folder.path)) {
        folders.push_back(entry.path().filename().string());
    }
    // The new folder alone: the old one has to go in the same install, not at some later cleanup.
    EXPECT_EQ(folders, std::vector<std::string>{"12-viewer-pro"});
    EXPECT_EQ(TestSupport::treeSnapshot(destination()), releases[1].tree);
    // Counted over the whole store, since a rename that added a record instead of changing it
    // would leave two for product 12.
    ASSERT_EQ(VarnCoreKit::InstallationStore(storeFile).all().size(), 1U);
    expectRecordNamesTheTree();
}

// A rename's install is noted under the new name while the record still has the old one:
// an uninstall that finds the product by its record must finish that change first, or
// the new folder is orphaned and a later change records it again.
TEST_F(FeedReplacementTest, AnUninstallAfterAKilledRenameLeavesNeitherFolderNorRecord)
{
    const std::vector<TestSupport::KillPoint> points = {
        {"right after the exchange", static_cast<int>(VarnCoreKit::InstallStep::swapped), true, 0},
        {"once the old folder is moved aside", static_cast<int>(VarnCoreKit::InstallStep::recording), true, 0},
        {"at a random moment", static_cast<int>(VarnCoreKit::InstallStep::unpacking), false, 60},
        {"at another random moment", static_cast<int>(VarnCoreKit::InstallStep::unpacking), false, 60},
    };
    std::mt19937 random(20261216);
    // Each point starts from "Viewer" installed and recorded, kills the update that renames it,
    // then uninstalls. At the end offers under both names are made to fail, to show that no note
    // of the killed change brings a folder or a record back.
    for (const TestSupport::KillPoint& point : points) {
        SCOPED_TRACE(point.name);
        fs::remove_all(folder.path);
        fs::create_directories(folder.path);
        {
            VarnCoreKit::InstallationStore store(storeFile);
            // The folder was cleared by hand, so only a record can be left to drop. On the first
            // pass there is none, and the removal has to accept that.
            VarnCoreKit::InstallationManager(store).remove(folder, 12);
            install(offer(releases[0], "Viewer"), releases[0], store);
            ASSERT_EQ(recorded()->slug, "12-viewer");
        }
        ASSERT_TRUE(TestSupport::runAndKill(
            [&](const TestSupport::StepReport& reached) {
                VarnCoreKit::DownloadEngine hooked;
                hooked.setStepHook([&](VarnCoreKit::InstallStep step) { reached(static_cast<int>(step)); });
                VarnCoreKit::InstallationStore store(storeFile);
                install(offer(releases[1]), releases[1], store, hooked);
            },
            point, random));

        {
            // A fresh store, as a program started after the kill would have. The uninstall is
            // given only the folder and id 12, not the new name the killed install was using.
            VarnCoreKit::InstallationStore store(storeFile);
            VarnCoreKit::InstallationManager(store).remove(folder, 12);
        }
        EXPECT_EQ(recorded(), std::nullopt);
        for (const auto& entry : fs::directory_iterator(folder.path)) {
            // Only a staging folder of a change killed before it was noted: nothing yet
            // says whose it is, so the next change of that name sweeps it.
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name.starts_with(".unzip-12-viewer-pro-")) << "left after the uninstall: " << name;
        }

        // The next change of either name finds nothing to put back.
        for (const std::string name : {"Viewer Pro", "Viewer"}) {
            VarnCoreKit::InstallationStore store(storeFile);
            SoftwareProductRow forged = offer(releases[1], name);
            forged.fennexEdSignature = stranger.signFile(releases[1].zip);
            // This zip does not exist, so the copy throws and the install cannot get past its
            // download. What it does before that, finishing or sweeping older changes, is what the
            // checks after the loop look at.
            const CopyingDownloader copying(downloads(), home.file("zips/missing.zip"));
            // The failure comes from the file copy and not from the install's own checks, so its
            // type is left open.
            EXPECT_ANY_THROW(
                NativeFennexInstall(engine, copying).run(forged, "http://127.0.0.1/viewer.zip", folder, store));
        }
        EXPECT_EQ(recorded(), std::nullopt);
        // Now the staging folder tolerated above has to be gone too, swept by the offer under the
        // name it belongs to.
        EXPECT_TRUE(fs::is_empty(folder.path));
        expectNoLeftovers();
    }
}

// Once the signed zip is downloaded, another release of the product (its build, other
// files) takes its name: the signed one is checked and put in place.
TEST_F(FeedReplacementTest, TheDownloadedZipIsCheckedAndUnpackedWhateverItsNameLeadsToThen)
{
    VarnCoreKit::InstallationStore store(storeFile);
    install(offer(releases[0]), releases[0], store);
    // The same build and the same declared key as the signed release, so neither could tell the
    // two apart; only the file contents, and with them the digest, do.
    const Release theirs = makeRelease("1", "c");
    const DorvaleCoreTest::RenamedOverDownloader renamed(downloads(), releases[1].zip, theirs.zip);
    NativeFennexInstall(engine, renamed).run(offer(releases[1]), "http://127.0.0.1/viewer.zip", folder, store);
    // An install that opened the zip again by its name after the check would show the files of
    // release "1c" here.
    EXPECT_EQ(TestSupport::treeSnapshot(destination()), releases[1].tree);
    ASSERT_TRUE(recorded());
    EXPECT_EQ(recorded()->bundleSha256, releases[1].digest);
}

TEST_F(FeedReplacementTest, AnOldSignedZipIsRefusedHoweverTheFeedLabelsIt)
{
    // Build "2" is installed, and the zip offered below is a genuine release of build "1". Its
    // signature is valid, so the refusal has to come from comparing builds.
    const Release newer = makeRelease("2", "a");
    VarnCoreKit::InstallationStore store(storeFile);
    install(offer(newer), newer, store);
    const std::string before = TestSupport::treeSnapshot(folder.path);

    SoftwareProductRow relabelled = offer(releases[0]);
    // The feed claims 9999 while the zip's own plist says 1, so the two disagree. Left at "1" they
    // agree, but 1 is below the installed 2; hence the two different errors.
    relabelled.fennexBuild = "9999";
    const struct {
        const char* name;
        SoftwareProductRow offered;
        DownloadError::Kind kind;
    } refused[] = {
        {"labelled newer", relabelled, DownloadError::Kind::versionMismatch},
        {"labelled as it is", offer(releases[0]), DownloadError::Kind::olderBuild},
    };
    for (const auto& testCase : refused) {
        SCOPED_TRACE(testCase.name);
        try {
            install(testCase.offered, releases[0], store);
            ADD_FAILURE() << "installed";
        } catch (const DownloadError& error) {
            EXPECT_EQ(error.kind(), testCase.kind) << error.what();
        }
        EXPECT_EQ(TestSupport::treeSnapshot(folder.path), before) << "the old app, byte for byte";
        EXPECT_EQ(recorded()->bundleSha256, newer.digest);
        expectNoLeftovers();
    }

    // The same build again is a reinstall.
    fs::remove(destination() + "/Viewer.app/Contents/Resources/r0/f0");
    // Build 2 over build 2 is allowed, and the file removed just before has to come back: f0 lies
    // in r0, as 0 % 8 is 0.
    install(offer(newer), newer, store);
    EXPECT_EQ(TestSupport::treeSnapshot(destination()), newer.tree);
}

TEST_F(FeedReplacementTest, ASignedReleaseIsBoundToWhicheverVersionsTheFeedGives)
{
    VarnCoreKit::InstallationStore store(storeFile);
    install(offer(releases[0]), releases[0], store);
    const std::string key = "<string>" + publisher.publicKeyBase64() + "</string>";
    const std::string zip = home.file("zips/versioned.zip");
    // One zip of build 7 and short version 1.5 serves all five cases; only what the feed says
    // about it changes.
    TestSupport::makeZip(zip, {{.name = "Viewer.app/Contents/Info.plist", .contents = infoPlist(key, "7", "1.5")}});

    const struct {
        const char* name;
        std::string build;
        std::string shortVersion;
        bool installs;
    } cases[] = {
        {"another short version only", "", "1.6", false},
        {"another build, the same short version", "8", "1.5", false},
        {"the short version only", "", "1.5", true},
        {"the build only", "7", "", true},
        {"both", "7", "1.5", true},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const std::string before = TestSupport::treeSnapshot(folder.path);
        SoftwareProductRow offered = offer(releases[0]);
        // Signed anew, because offer() filled in the signature and the build of releases[0], which
        // belong to another zip.
        offered.fennexEdSignature = publisher.signFile(zip);
        offered.fennexBuild = testCase.build;
        offered.fennexShortVersion = testCase.shortVersion;
        const CopyingDownloader copying(downloads(), zip);
        try {
            NativeFennexInstall(engine, copying).run(offered, "http://127.0.0.1/viewer.zip", folder, store);
            EXPECT_TRUE(testCase.installs);
            EXPECT_EQ(PlatformKit::readFile(destination() + "/Viewer.app/Contents/Info.plist"),
                      infoPlist(key, "7", "1.5"));
        } catch (const DownloadError& error) {
            EXPECT_FALSE(testCase.installs) << error.what();
            EXPECT_EQ(error.kind(), DownloadError::Kind::versionMismatch);
            EXPECT_EQ(TestSupport::treeSnapshot(folder.path), before);
        }
        expectNoLeftovers();
    }
}

// An installed app without a key accepts unsigned zips, so a copy whose key cannot be read must
// not be treated as one without a key. Each case spoils the installed copy in another way, then
// offers an unsigned update that has to be refused.
TEST_F(FeedReplacementTest, AnInstalledCopyThatCannotBeJudgedRefusesTheUpdate)
{
    // The functions run later, once the release is installed in each round. They leave
    // respectively a plist that cannot be parsed, two apps with no telling which one counts, and a
    // product folder without an app.
    const std::vector<std::pair<std::string, std::function<void()>>> cases = {
        {"unreadable Info.plist",
         [&] { TestSupport::writeTestFile(destination() + "/Viewer.app/Contents/Info.plist", "<plist"); }},
        {"two applications",
         [&] { fs::copy(destination() + "/Viewer.app", destination() + "/Other.app", fs::copy_options::recursive); }},
        {"no application", [&] { fs::remove_all(destination() + "/Viewer.app"); }},
    };
    for (const auto& [name, spoil] : cases) {
        SCOPED_TRACE(name);
        // Clears the spoiled tree by hand while its record stays in the file. The install below
        // has to succeed in spite of that leftover record.
        fs::remove_all(folder.path);
        fs::create_directories(folder.path);
        VarnCoreKit::InstallationStore store(storeFile);
        install(offer(releases[0]), releases[0], store);
        spoil();
        const std::string before = TestSupport::treeSnapshot(folder.path);
        SoftwareProductRow unsigned_ = offer(releases[1]);
        unsigned_.fennexEdSignature.reset();
        try {
            install(unsigned_, releases[1], store);
            ADD_FAILURE() << "installed unchecked";
        } catch (const DownloadError& error) {
            // A distinct error from a bad signature: the fault lies in what is installed, not in
            // the zip that is offered.
            EXPECT_EQ(error.kind(), DownloadError::Kind::unverifiableInstall);
        }
        EXPECT_EQ(TestSupport::treeSnapshot(folder.path), before);
    }
}

TEST_F(FeedReplacementTest, UnpackedTreesAreNeverWritableByOthers)
{
    const std::string zip = home.file("zips/modes.zip");
    // The modes stored in the zip grant write access to group and others, which the unpacked files
    // must not keep.
    TestSupport::makeZip(zip, {{.name = "Viewer.app/Contents/Info.plist", .contents = keylessPlist("1"), .mode = 0666},
                               {.name = "Viewer.app/Contents/MacOS/viewer", .contents = "x", .mode = 0777}});
    VarnCoreKit::InstallationStore store(storeFile);
    const CopyingDownloader copying(downloads(), zip);
    // Nothing is installed yet, so the signature in the row, made for another zip, is not checked.
    // The row's build "1" still fits the plist in this zip.
    NativeFennexInstall(engine, copying).run(offer(releases[0]), "http://127.0.0.1/viewer.zip", folder, store);
    for (const auto& entry : fs::recursive_directory_iterator(destination())) {
        SCOPED_TRACE(entry.path().string());
        // Reads the entry's own mode, without following a link to its target.
        const fs::perms perms = fs::symlink_status(entry.path()).permissions();
        EXPECT_EQ(perms & (fs::perms::group_write | fs::perms::others_write), fs::perms::none);
    }
    // The exact result is checked as well: 0777 without the write bits of group and others is
    // 0755, so the program stays executable.
    EXPECT_EQ(fs::status(destination() + "/Viewer.app/Contents/MacOS/viewer").permissions() & fs::perms::all,
              fs::perms(0755));
}

}  // namespace
