/*
 * Runs the library service against a loopback server to show how a native product without a store
 * bundle gets its offer from an appcast feed. The catalogue names the products, the monorepo index
 * links a product id to a bundle id, and the feed of that bundle supplies the zip that rows,
 * details and installs then use. Further tests cover the fallback to the store when the feed gives
 * nothing, and the guidance returned after opening an installed product. Replies and index entries
 * have to be in place before the service is called.
 */
#include "ServiceFixture.h"

#include "DorvaleCore/ProductRuntimeKind.h"
#include "DorvaleCore/SoftwareSyncError.h"

#include "FeedFixture.h"
#include "ZipFixture.h"

#include "VarnCoreKit/AppPaths.h"
#include "VarnCoreKit/DownloadEngine.h"
#include "VarnCoreKit/DownloadError.h"

#include "InteropKit/FennexCDNFeed.h"

#include "LocalizationKit/CLILocalization.h"

#include "PlatformKit/FileSystem.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace DorvaleCore;
using DorvaleCoreTest::appcast;
using DorvaleCoreTest::feedPath;
using TestSupport::ScriptedReply;
namespace fs = std::filesystem;

namespace {

// A signed-in service whose monorepo maps product 21 to the viewer's bundle id, with
// the loopback server as store and CDN.
class FeedProductsTest : public DorvaleCoreTest::ServiceTest {
protected:
    FeedProductsTest()
    {
        // Product 21 is the one id with an index entry here, so another native product in the
        // catalogue has no feed to look up.
        keepToken("tok");
        DorvaleCoreTest::writeMonorepoApp(home.file("mono"), "viewer", 21, "org.sample.viewer");
        home.setEnv("TARKO_APP_MONO", home.file("mono"));
    }

    /// Serves a zip of the entries under /zips/<name>; answers its URL and digest.
    std::pair<std::string, std::string> serveZip(const std::string& name,
                                                 const std::vector<TestSupport::ZipEntry>& entries)
    {
        fs::create_directories(home.file("cdn"));
        const std::string zip = home.file("cdn/" + name);
        TestSupport::makeZip(zip, entries);
        server.reply("GET", "/zips/" + name,
                     ScriptedReply{.body = PlatformKit::readFile(zip).value(), .contentType = "application/zip"});
        // The digest is taken from the same file whose bytes are served, so a test can compare it
        // with what an install records.
        return {server.baseURL() + "/zips/" + name, VarnCoreKit::DownloadEngine().sha256Hex(zip)};
    }
};

// A native product the store sells without a bundle of its own.
std::string nativeItem(std::int64_t id, const std::string& name)
{
    return R"({"product":{"id":)" + std::to_string(id) + R"(,"name":")" + name
        + R"(","platforms":["mac"],"runtime":"native"}})";
}

// A product with a store bundle of the given digest and a fixed size of 10. It names no runtime,
// unlike nativeItem.
std::string storeItem(std::int64_t id, const std::string& name, const std::string& digest)
{
    return R"({"product":{"id":)" + std::to_string(id) + R"(,"name":")" + name
        + R"(","platforms":["mac"]},"bundle":{"available":true,"sha256":")" + digest + R"(","size":10}})";
}

TEST_F(FeedProductsTest, ListsInstallsAndOpensANativeProductFromItsFeed)
{
    const auto [zipURL, digest] = serveZip("viewer-2.zip", {{.name = "Viewer.app/Contents/Info.plist", .contents = "2"},
                                                            {.name = "Viewer.app/Contents/MacOS/viewer", .contents = "b"}});
    // The feed lists build 1 before build 2, so taking the first item would pick the wrong zip.
    // Build 1's zip has no reply, and the length of 4242 is a value the rows can have obtained
    // from the feed alone.
    server.reply("GET", feedPath("org.sample.viewer"),
                 ScriptedReply{.body = appcast({{.build = "1", .url = server.baseURL() + "/zips/viewer-1.zip"},
                                                {.build = "2", .url = zipURL, .length = 4242}}),
                               .contentType = "application/xml"});
    const std::string storeDigest = serveBundle(22, {{"Tool.app/Contents/Info.plist", "t"}});
    // The three products cover the cases of the lookup: 21 is native with an index entry, 22 has a
    // store bundle, and 23 is native without an index entry.
    serveCatalogue(nativeItem(21, "Viewer") + "," + storeItem(22, "Tool", storeDigest) + "," + nativeItem(23, "Other"));

    const std::vector<SoftwareProductRow> rows = service.softwareProducts();
    // The rows are indexed below, so a wrong count must end the test here. They come in catalogue
    // order.
    ASSERT_EQ(rows.size(), 3U);
    EXPECT_TRUE(rows[0].bundleAvailable);
    EXPECT_EQ(rows[0].fennexZipURL, zipURL);
    EXPECT_EQ(rows[0].fennexBundleID, "org.sample.viewer");
    EXPECT_EQ(rows[0].sizeBytes, 4242);
    EXPECT_EQ(rows[0].status, "notInstalled");
    EXPECT_FALSE(rows[1].fennexZipURL);
    EXPECT_FALSE(rows[2].fennexZipURL);
    EXPECT_FALSE(rows[2].bundleAvailable);
    // One address in the list proves that neither 22 nor 23 caused a request. The dots of the
    // bundle id become slashes in the path.
    EXPECT_EQ(cdn.asked, (std::vector<std::string>{std::string(InteropKit::FennexCDNFeed::defaultBaseURL)
                                                   + "/apps/org/sample/viewer/appcast.xml"}))
        << "only the native product without a store bundle and with an index entry is looked up";

    const SoftwareProductDetail detail = service.loadProductDetail(21);
    EXPECT_EQ(detail.row, rows[0]) << "the detail's row carries the same offer";

    service.install(21);
    // The folder name is the product id and the lower-cased name: 21 and "Viewer" give
    // "21-viewer".
    const std::string installDir = VarnCoreKit::AppPaths::defaultInstallDir() + "/21-viewer";
    EXPECT_EQ(PlatformKit::readFile(installDir + "/Viewer.app/Contents/MacOS/viewer"), "b");
    const VarnCoreKit::Folder folder = service.ensureDefaultFolder();
    const std::optional<VarnCoreKit::Installation> recorded = installations.installation(folder.id, 21);
    ASSERT_TRUE(recorded);
    EXPECT_EQ(recorded->slug, "21-viewer");
    // The record keeps the digest of the feed's zip and the size the feed announced, although the
    // catalogue gave neither for this product.
    EXPECT_EQ(recorded->bundleSha256, digest);
    EXPECT_EQ(recorded->sizeBytes, 4242);
    EXPECT_TRUE(server.requests("/api/products/21/bundle").empty()) << "the store bundle is not considered";
    EXPECT_EQ(server.requests("/zips/viewer-2.zip").size(), 1U);
    EXPECT_TRUE(server.requests("/zips/viewer-1.zip").empty());
    // The status is worked out again on each listing, so the same product that read "notInstalled"
    // above now reads "installed".
    EXPECT_EQ(service.softwareProducts()[0].status, "installed");

    // The application bundle inside the install folder is what gets opened, while installPath and
    // the next steps still refer to the folder around it.
    const SoftwareLibraryService::OpenGuidance guidance = service.openInstalledWithGuidance(21, "native");
    EXPECT_EQ(guidance, (SoftwareLibraryService::OpenGuidance{
                            .productId = 21,
                            .launchPath = installDir + "/Viewer.app",
                            .installPath = installDir,
                            .openedApplication = true,
                            .runtimeKind = ProductRuntimeKind::nativeApp,
                            .nextSteps = ProductRuntime::nextSteps(ProductRuntimeKind::nativeApp, installDir)}));
    EXPECT_EQ(workspace.opened, (std::vector<std::string>{installDir + "/Viewer.app"}));
}

TEST_F(FeedProductsTest, AFeedWithoutAnOfferLeavesTheRowToTheStore)
{
    // A 404 for the feed must not fail the listing. The row stays in it, without an offer.
    server.reply("GET", feedPath("org.sample.viewer"), ScriptedReply{.status = 404});
    serveCatalogue(nativeItem(21, "Viewer"));
    const std::vector<SoftwareProductRow> rows = service.softwareProducts();
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_FALSE(rows[0].bundleAvailable);
    EXPECT_FALSE(rows[0].fennexZipURL);
    // The count is read before install runs, so it covers the listing alone.
    EXPECT_EQ(cdn.asked.size(), 1U);
    EXPECT_THROW(service.install(21), VarnCoreKit::DownloadError) << "the store has no bundle to give";
    EXPECT_TRUE(installations.all().empty());
}

TEST_F(FeedProductsTest, GuidanceKindFromTheRuntimeOrTheInstalledFolder)
{
    const VarnCoreKit::Folder folder = service.ensureDefaultFolder();
    struct Case {
        std::string name;
        std::optional<std::string> runtime;
        std::vector<std::pair<std::string, std::string>> files;
        ProductRuntimeKind kind;
    };
    // A runtime that already names a command-line tool wins over the files, here against a
    // package.json with a vscode engine. "native" and a missing runtime let the files decide, and
    // "native" is kept when the files say nothing. "node" is not recognised, so Cargo.toml makes
    // the product a command-line tool.
    const Case cases[] = {
        {"a command-line runtime stays", "rust-cli", {{"package.json", R"({"engines":{"vscode":"1"}})"}},
         ProductRuntimeKind::cli},
        {"no runtime: the folder decides", std::nullopt, {{"SKILL.md", "skill"}}, ProductRuntimeKind::agentSkill},
        {"native runtime: the folder decides", "native", {{"artisan", "php"}}, ProductRuntimeKind::webApp},
        {"an unknown folder keeps the runtime's kind", "native", {{"README.md", "x"}}, ProductRuntimeKind::nativeApp},
        {"an unknown runtime gives way", "node", {{"Cargo.toml", "[package]"}}, ProductRuntimeKind::cli},
    };
    std::int64_t id = 30;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Ids run from 31 to 35, and each case has its own slug and folder, so files of one case
        // cannot influence the next.
        ++id;
        const std::string slug = std::to_string(id);
        for (const auto& [file, contents] : c.files) {
            TestSupport::writeTestFile(folder.path + "/" + slug + "/" + file, contents);
        }
        // The record ties the id to the folder just filled. Without it the call below would throw,
        // as it does for id 99 at the end.
        installations.record({.folderId = folder.id, .productId = id, .slug = slug, .name = c.name});
        const SoftwareLibraryService::OpenGuidance guidance = service.openInstalledWithGuidance(id, c.runtime);
        // None of these folders holds an application bundle, so the folder itself is opened and
        // openedApplication stays false.
        EXPECT_EQ(guidance.launchPath, folder.path + "/" + slug);
        EXPECT_FALSE(guidance.openedApplication);
        EXPECT_EQ(guidance.runtimeKind, c.kind);
        EXPECT_EQ(guidance.nextSteps, ProductRuntime::nextSteps(c.kind, folder.path + "/" + slug));
        EXPECT_FALSE(guidance.openFailure);
    }
    EXPECT_THROW((void)service.openInstalledWithGuidance(99, std::nullopt), SoftwareSyncError);
}

TEST_F(FeedProductsTest, GuidanceStillComesWhenTheOpenFails)
{
    const VarnCoreKit::Folder folder = service.ensureDefaultFolder();
    TestSupport::writeTestFile(folder.path + "/4/bin/tool", "#!/bin/sh\n", 0755);
    installations.record({.folderId = folder.id, .productId = 4, .slug = "4", .name = "Tool"});
    // The failure is set before the call, so the opener refuses this very open.
    workspace.failure = PlatformKit::WorkspaceError(PlatformKit::WorkspaceError::Kind::failed, folder.path + "/4",
                                                    "no opener");
    const SoftwareLibraryService::OpenGuidance guidance = service.openInstalledWithGuidance(4, "cli");
    // The refusal comes back as text in openFailure and not as an exception, so the caller still
    // gets the kind and the next steps.
    EXPECT_EQ(guidance.openFailure, LocalizationKit::CLILocalization::format(
                                        "SoftwareLibraryService.message-2", {folder.path + "/4", "no opener"}));
    EXPECT_EQ(guidance.runtimeKind, ProductRuntimeKind::cli);
    EXPECT_EQ(guidance.nextSteps, ProductRuntime::cliNextSteps(folder.path + "/4"));
}

}  // namespace
