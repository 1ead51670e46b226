#include "DorvaleCore/NativeFennexInstall.h"

#include "DorvaleCore/SoftwareSyncError.h"
#include "DorvaleCore/URLSessionZipDownloader.h"

#include "LoopbackServer.h"
#include "SigningKey.h"
#include "TempHome.h"
#include "ZipFixture.h"

#include "VarnCoreKit/DownloadEngine.h"
#include "VarnCoreKit/DownloadError.h"
#include "VarnCoreKit/InstallationStore.h"

#include "PlatformKit/Ed25519.h"
#include "PlatformKit/FileSystem.h"

#include <gtest/gtest.h>

#include <filesystem>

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
        asked.push_back(url);
        const std::string file = m_folder + "/download-" + std::to_string(asked.size()) + ".tmp";
        TestSupport::writeTestFile(file, "zip bytes");
        return PlatformKit::DownloadResponse{.file = file, .response = response};
    }

    std::optional<PlatformKit::HTTPURLResponse> response{};
    mutable std::vector<std::string> asked;

private:
    std::string m_folder;
};

class NativeFennexInstallTest : public ::testing::Test {
protected:
    NativeFennexInstallTest()
    {
        fs::create_directories(home.file("tmp"));
        home.setEnv("TMPDIR", home.file("tmp"));
        fs::create_directories(folder.path);
    }

    /// The local path of a zip that serveZip made.
    [[nodiscard]] std::string servedZip(const std::string& name) const { return home.file("zips/" + name); }

    /// Serves a zip of the entries; answers its URL and its digest.
    std::pair<std::string, std::string> serveZip(const std::string& name, const std::vector<TestSupport::ZipEntry>& entries)
    {
        const std::string zip = home.file("zips/" + name);
        fs::create_directories(home.file("zips"));
        TestSupport::makeZip(zip, entries);
        server.reply("GET", "/zips/" + name,
                     ScriptedReply{.body = PlatformKit::readFile(zip).value(), .contentType = "application/zip"});
        return {server.baseURL() + "/zips/" + name, engine.sha256Hex(zip)};
    }

    void run(const SoftwareProductRow& row, const std::string& url, const FennexZipDownloading& via)
    {
        NativeFennexInstall(engine, via).run(row, url, folder, installations);
    }

    [[nodiscard]] std::string productFolder() const { return folder.path + "/12-viewer-pro"; }

    TestSupport::TempHome home;
    TestSupport::LoopbackServer server;
    PlatformKit::URLSession session;
    const URLSessionZipDownloader downloader{session};
    const VarnCoreKit::DownloadEngine engine;
    const VarnCoreKit::Folder folder{.id = "6F1C7B1E-4C1B-4D8A-9E3B-1A2B3C4D5E6F", .name = "Varn Apps",
                                     .path = home.file("Applications/Varn")};
    VarnCoreKit::InstallationStore installations{home.file("installations.json")};
    const SoftwareProductRow row{.productId = 12, .name = "Viewer Pro", .status = "notInstalled", .sizeBytes = 123};
};

TEST_F(NativeFennexInstallTest, InstallsIntoTheProductFolderAndRecordsTheZipDigest)
{
    const auto [first, firstDigest] = serveZip("v1.zip", {{.name = "Viewer.app/Contents/Info.plist", .contents = "1"},
                                                          {.name = "Viewer.app/Contents/MacOS/viewer", .contents = "old"}});
    run(row, first, downloader);
    EXPECT_EQ(TestSupport::treeSnapshot(productFolder()),
              "Viewer.app=dir\nViewer.app/Contents=dir\nViewer.app/Contents/Info.plist=file:1\n"
              "Viewer.app/Contents/MacOS=dir\nViewer.app/Contents/MacOS/viewer=file:old\n");
    ASSERT_EQ(installations.all().size(), 1U);
    const VarnCoreKit::Installation recorded = installations.all().front();
    EXPECT_EQ(recorded.folderId, folder.id);
    EXPECT_EQ(recorded.productId, 12);
    EXPECT_EQ(recorded.slug, "12-viewer-pro");
    EXPECT_EQ(recorded.name, "Viewer Pro");
    EXPECT_EQ(recorded.bundleSha256, firstDigest);
    EXPECT_EQ(recorded.sizeBytes, 123);
    EXPECT_TRUE(fs::is_empty(home.file("tmp"))) << "no fennex- archive is left";
    const auto requests = server.requests("/zips/v1.zip");
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_FALSE(requests.front().headers.contains("authorization"));

    // Again, without a size: the folder is replaced and one record stays.
    const auto [second, secondDigest] = serveZip("v2.zip", {{.name = "Viewer.app/Contents/Info.plist", .contents = "2"}});
    SoftwareProductRow unsized = row;
    unsized.sizeBytes.reset();
    run(unsized, second, downloader);
    EXPECT_EQ(TestSupport::treeSnapshot(productFolder()),
              "Viewer.app=dir\nViewer.app/Contents=dir\nViewer.app/Contents/Info.plist=file:2\n");
    ASSERT_EQ(installations.all().size(), 1U);
    EXPECT_EQ(installations.all().front().bundleSha256, secondDigest);
    EXPECT_EQ(installations.all().front().sizeBytes, 0);
    EXPECT_TRUE(fs::is_empty(home.file("tmp")));
}

// An Info.plist that declares the update key (any JSON-ish value written as is).
std::string infoPlist(const std::string& keyElement)
{
    return R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>)"
           "<key>CFBundleIdentifier</key><string>org.sample.viewer</string>"
           "<key>FXPublicEDKey</key>" + keyElement + "</dict></plist>";
}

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

    const auto [second, secondDigest] = serveZip("v2.zip", {{.name = "Viewer.app/Contents/Info.plist", .contents = "2"}});
    struct Case {
        std::string name;
        std::optional<std::string> signature;
        PlatformKit::SignatureError::Kind kind;
    };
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
            ADD_FAILURE() << "installed";
        } catch (const PlatformKit::SignatureError& error) {
            EXPECT_EQ(error.kind(), c.kind);
        }
        EXPECT_EQ(TestSupport::treeSnapshot(productFolder()), installed);
        EXPECT_EQ(installations.all(), recorded);
        EXPECT_TRUE(fs::is_empty(home.file("tmp")));
    }

    SoftwareProductRow signedUpdate = row;
    signedUpdate.fennexEdSignature = publisher.signFile(servedZip("v2.zip"));
    run(signedUpdate, second, downloader);
    EXPECT_EQ(PlatformKit::readFile(productFolder() + "/Viewer.app/Contents/Info.plist"), "2");
    EXPECT_EQ(installations.all().front().bundleSha256, secondDigest);

    // A key the app declares in a form that cannot be used refuses every zip.
    TestSupport::writeTestFile(productFolder() + "/Viewer.app/Contents/Info.plist", infoPlist("<integer>7</integer>"));
    EXPECT_THROW(run(signedUpdate, second, downloader), PlatformKit::SignatureError);
    EXPECT_TRUE(fs::is_empty(home.file("tmp")));
}

TEST_F(NativeFennexInstallTest, AnswerOutsideTwoHundredsChangesNothingAndLeavesNoDownload)
{
    server.reply("GET", "/zips/gone.zip", ScriptedReply{.status = 404, .body = "not here"});
    FakeZipDownloader notHTTP(home.file("tmp"));
    struct Case {
        std::string name;
        const FennexZipDownloading& via;
        std::string text;
    };
    const std::string url = server.baseURL() + "/zips/gone.zip";
    const Case cases[] = {
        {"404", downloader, "Fennex zip HTTP 404 " + url},
        {"not HTTP", notHTTP, "Fennex zip HTTP 0 " + url},
    };
    const std::string before = TestSupport::treeSnapshot(home.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            run(row, url, c.via);
            ADD_FAILURE() << "installed";
        } catch (const DownloadError& error) {
            EXPECT_EQ(error.kind(), DownloadError::Kind::badStatus);
            EXPECT_EQ(error.message(), c.text);
        }
        EXPECT_EQ(TestSupport::treeSnapshot(home.path()), before) << "the download is gone, nothing else changed";
        EXPECT_FALSE(PlatformKit::fileExists(home.file("installations.json")));
    }
    EXPECT_EQ(notHTTP.asked.size(), 1U);
}

TEST_F(NativeFennexInstallTest, AnEscapingEntryLeavesNoArchiveAndNoRecord)
{
    const auto [url, digest] = serveZip("evil.zip", {{.name = "Viewer.app/Contents/Info.plist", .contents = "x"},
                                                     {.name = "../escaped", .contents = "x"}});
    EXPECT_THROW(run(row, url, downloader), DownloadError);
    EXPECT_TRUE(fs::is_empty(home.file("tmp")));
    EXPECT_TRUE(installations.all().empty());
    EXPECT_FALSE(PlatformKit::fileExists(productFolder()));
    EXPECT_FALSE(PlatformKit::fileExists(folder.path + "/../escaped"));
}

TEST_F(NativeFennexInstallTest, RefusesWhatItMayNotDownloadBeforeAnyRequest)
{
    FakeZipDownloader fake(home.file("tmp"));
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
    EXPECT_TRUE(fake.asked.empty());
    EXPECT_TRUE(installations.all().empty());
}

}  // namespace
