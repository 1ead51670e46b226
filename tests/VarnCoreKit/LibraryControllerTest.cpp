/*
 * Checks the controller's work from catalogue to disk: listing products with their status,
 * installing and removing bundles, and fetching pictures, texts and prompts. An install asks a
 * loopback server for the zip, compares its digest with the catalogue's, unpacks it, swaps the new
 * tree into the slug folder and then writes the record. The tests break this chain at one step
 * after another, and look each time at the install folder, the store and the temporary folder,
 * which must show either the whole install or the state before it. Controllers are mostly made
 * anew for each call, while the fixture's store is shared by them all.
 */
#include "VarnCoreKit/LibraryController.h"

#include "VarnCoreKit/APIError.h"
#include "VarnCoreKit/DownloadError.h"
#include "VarnCoreKit/JSONStores.h"
#include "VarnCoreKit/VarnAPIClient.h"

#include "FixtureFolders.h"
#include "LoopbackServer.h"
#include "TempHome.h"
#include "ZipFixture.h"

#include "LocalizationKit/CLILocalization.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/Json.h"
#include "PlatformKit/URLError.h"
#include "PlatformKit/URLSession.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

using namespace VarnCoreKit;
using TestSupport::ScriptedReply;
using TestSupport::ZipEntry;
using TestSupport::makeZip;
using TestSupport::treeSnapshot;
namespace fs = std::filesystem;

namespace {

// Builds the expected message from the same localisation key as the code, so the tests check which
// message is used and its product id, not the wording.
std::string refusalText(const char* key, std::int64_t productId)
{
    return LocalizationKit::CLILocalization::format(key, {std::to_string(productId)});
}

// The cast to unsigned char is needed because std::toupper is undefined for negative values, which
// a plain char can hold.
std::string upper(std::string text)
{
    for (char& c : text) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

// Gives each test its own home, server and store. An install folder named by folderA exists before
// the test body runs, while the store file does not.
class LibraryControllerTest : public ::testing::Test {
protected:
    TestSupport::TempHome home;
    TestSupport::LoopbackServer server;
    PlatformKit::URLSession session;
    // Tests read this object after a controller has worked on it, so a change made through any
    // controller is visible here.
    InstallationStore store{home.file("Library/Application Support/Varn/installations.json")};
    Folder folder{.id = folderA, .name = "Varn Apps", .path = home.file("Applications/Varn")};

    void SetUp() override
    {
        fs::create_directories(home.file("tmp"));
        // Temporary files now go to a folder of the test's own, so tmpIsEmpty can tell whether an
        // install left something behind.
        home.setEnv("TMPDIR", home.file("tmp"));
        fs::create_directories(folder.path);
    }

    // Without an argument the installs of every folder count towards a status; a set limits them
    // to the folders named in it, and an empty set leaves none.
    [[nodiscard]] LibraryController controller(FolderFilter registered = std::nullopt)
    {
        return LibraryController(std::make_unique<VarnAPIClient>(server.baseURL(), session, 1, [] { return "key"; }),
                                 store, home.file("Library/Application Support/Varn/products"), DownloadEngine(),
                                 std::move(registered));
    }

    /// Serves a zip of the entries as the product's bundle; answers its digest (lower case).
    std::string serveBundle(std::int64_t productId, const std::vector<ZipEntry>& entries)
    {
        // The counter gives each bundle its own file, also for the same product: the first one
        // served for product 9 is zips/9-1.zip, the next one 9-2.zip.
        const std::string zip = home.file("zips/" + std::to_string(productId) + "-" + std::to_string(++m_zips) + ".zip");
        fs::create_directories(fs::path(zip).parent_path());
        makeZip(zip, entries);
        // A later call for the same product replaces the answer at this path, which is how a test
        // publishes a new version.
        server.reply("GET", "/api/products/" + std::to_string(productId) + "/bundle",
                     ScriptedReply{.body = PlatformKit::readFile(zip).value(), .contentType = "application/zip"});
        return DownloadEngine().sha256Hex(zip);
    }

    [[nodiscard]] std::size_t requestCount() const { return server.requests().size(); }
    // Throws if the folder itself is gone, since it has to exist to be looked into.
    [[nodiscard]] bool tmpIsEmpty() const { return fs::is_empty(home.file("tmp")); }

private:
    int m_zips = 0;
};

LibraryItem storeItem(std::int64_t id, std::string name, std::optional<BundleRef> bundle)
{
    LibraryItem item;
    item.product.id = id;
    item.product.name = std::move(name);
    item.bundle = std::move(bundle);
    return item;
}

// Without a digest the bundle is still marked as available, the state in which an install
// downloads first and refuses afterwards.
BundleRef available(std::optional<std::string> digest, std::optional<std::int64_t> size = std::nullopt)
{
    return BundleRef{.available = true, .sha256 = std::move(digest), .size = size};
}

TEST_F(LibraryControllerTest, CatalogueWithInstallStatuses)
{
    server.reply("GET", "/api/library", ScriptedReply{.body = R"({"items":[
        {"product":{"id":1,"name":"Current"},"bundle":{"available":true,"sha256":"aa"}},
        {"product":{"id":2,"name":"Outdated elsewhere"},"bundle":{"available":true,"sha256":"bb"}},
        {"product":{"id":3,"name":"No bundle"}},
        {"product":{"id":4,"name":"Never installed"},"bundle":{"available":true,"sha256":"dd"}},
        {"product":{"id":5,"name":"Recorded without digest"},"bundle":{"available":true,"sha256":"ee"}}]})"});
    const auto record = [&](const char* folderId, std::int64_t productId, std::optional<std::string> digest) {
        store.record(Installation{.folderId = folderId, .productId = productId, .slug = std::to_string(productId),
                                  .name = "x", .bundleSha256 = std::move(digest)});
    };
    // Product 2 is current in folder A but old in folder B, product 5 has a record without a
    // digest, and product 4 has no record at all.
    record(folderA, 1, "aa");
    record(folderA, 2, "bb");
    record(folderB, 2, "old");
    record(folderA, 3, std::nullopt);
    record(folderA, 5, std::nullopt);

    using enum LibraryStatus;
    struct Case {
        std::string name;
        FolderFilter registered;
        std::vector<LibraryStatus> expected;
    };
    // One outdated folder is enough for an update: product 2 shows updateAvailable when both
    // folders count, but installed when only A does. A record without a digest counts as outdated
    // if the catalogue has one (product 5), while a product without a bundle stays installed
    // (product 3). The empty set is not the same as nullopt: with it, nothing is installed.
    const std::vector<Case> cases = {
        {"every folder counts", std::nullopt, {installed, updateAvailable, installed, notInstalled, updateAvailable}},
        {"only folder A registered", std::set<std::string>{folderA},
         {installed, installed, installed, notInstalled, updateAvailable}},
        {"only folder B registered", std::set<std::string>{folderB},
         {notInstalled, updateAvailable, notInstalled, notInstalled, notInstalled}},
        {"no folder registered", std::set<std::string>{},
         {notInstalled, notInstalled, notInstalled, notInstalled, notInstalled}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const std::vector<LibraryRow> rows = controller(testCase.registered).loadLibrary();
        ASSERT_EQ(rows.size(), testCase.expected.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE(i);
            // The ids in the answer run from 1 to 5, so row i must hold product i + 1 unless the
            // rows were reordered.
            EXPECT_EQ(rows[i].id(), static_cast<std::int64_t>(i + 1)) << "the store's order";
            EXPECT_EQ(rows[i].status, testCase.expected[i]);
        }
    }
    EXPECT_EQ(controller().loadLibrary()[0].item, storeItem(1, "Current", available("aa")));

    // A refused request reaches the caller as an APIError with the server's status and body, not
    // as an empty list.
    server.reply("GET", "/api/library", ScriptedReply{.status = 401, .body = "expired"});
    try {
        (void)controller().loadLibrary();
        FAIL() << "loaded";
    } catch (const APIError& error) {
        EXPECT_EQ(error.status(), 401);
        EXPECT_EQ(error.body(), "expired");
    }
}

TEST_F(LibraryControllerTest, InstallsIntoTheSlugFolderAndRecords)
{
    const std::string digest = serveBundle(42, {{"Hello.app/Contents/Info.plist", "plist"}, {"README", "read me"}});
    // The catalogue writes its digest in upper case: it matches, and is recorded as written.
    const LibraryItem item = storeItem(42, "Hello World", available(upper(digest)));
    // Records keep whole seconds, so an install at 100.9 is recorded as 100. Without the second
    // taken off here, the lower bound could lie after the recorded moment.
    const auto before = PlatformKit::now() - std::chrono::seconds(1);
    controller().install(item, folder);

    // The folder name is the product id, a hyphen and the name in lower case with its space turned
    // into a hyphen.
    const std::string destination = home.file("Applications/Varn/42-hello-world");
    EXPECT_EQ(treeSnapshot(destination),
              "Hello.app=dir\nHello.app/Contents=dir\nHello.app/Contents/Info.plist=file:plist\nREADME=file:read me\n");
    const auto recorded = store.installation(folderA, 42);
    ASSERT_TRUE(recorded.has_value());
    EXPECT_EQ(recorded->slug, "42-hello-world");
    EXPECT_EQ(recorded->name, "Hello World");
    EXPECT_EQ(recorded->bundleSha256, upper(digest));
    // The recorded size is the one the catalogue states; it is not measured from the zip or the
    // tree, so without it the record holds 0.
    EXPECT_EQ(recorded->sizeBytes, 0) << "no size in the catalogue";
    EXPECT_GE(recorded->installedAt, before);
    EXPECT_LE(recorded->installedAt, PlatformKit::now());
    EXPECT_EQ(InstallationStore(store.file()).all(), store.all()) << "memory and file agree";
    EXPECT_TRUE(tmpIsEmpty()) << "the downloaded zip is gone";
    // The server's record of the request has its header names in lower case. The token is what the
    // callback given to the API client returns.
    EXPECT_EQ(server.requests("/api/products/42/bundle").at(0).headers.at("authorization"), "Bearer key");

    // The status comes from comparing the recorded digest with the catalogue's. Both are in upper
    // case here, because the record keeps the catalogue's spelling and not that of the computed
    // digest.
    server.reply("GET", "/api/library",
                 ScriptedReply{.body = R"({"items":[{"product":{"id":42,"name":"Hello World"},
                                           "bundle":{"available":true,"sha256":")" + upper(digest) + R"("}}]})"});
    EXPECT_EQ(controller().loadLibrary().at(0).status, LibraryStatus::installed);
}

TEST_F(LibraryControllerTest, FolderNamesAndFolderPathForms)
{
    struct Case {
        std::string name;
        std::string productName;
        std::string folderPath;
        std::string expectedDirectory;
    };
    // A name with nothing usable for a slug leaves just the id, without a hyphen.
    // Applications/Other is not created by this test, and the path through it must still end up in
    // Applications/Varn.
    const std::vector<Case> cases = {
        {"Korean-only name: the id alone", "한글 앱", folder.path, "Applications/Varn/7"},
        {"trailing slash", "Tool", folder.path + "/", "Applications/Varn/7-tool"},
        {"dot-dot components", "Tool", home.file("Applications/Other/../Varn/./"), "Applications/Varn/7-tool"},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Takes away the install folder itself, not just its contents, so the install also has to
        // create it again.
        fs::remove_all(folder.path);
        const std::string digest = serveBundle(7, {{"file.txt", testCase.name}});
        Folder given = folder;
        given.path = testCase.folderPath;
        controller().install(storeItem(7, testCase.productName, available(digest, 99)), given);
        EXPECT_EQ(treeSnapshot(home.file(testCase.expectedDirectory)), "file.txt=file:" + testCase.name + "\n");
        // The recorded slug must equal the directory's name, since the record is what later ties a
        // product to its tree.
        EXPECT_EQ(store.installation(folderA, 7)->slug, fs::path(testCase.expectedDirectory).filename().string());
        EXPECT_EQ(store.installation(folderA, 7)->sizeBytes, 99);
    }
}

TEST_F(LibraryControllerTest, RefusesWithoutAnAvailableBundleBeforeAnyRequest)
{
    // A missing bundle and one marked as not available are refused in the same way.
    for (const auto& bundle : {std::optional<BundleRef>(), std::optional<BundleRef>(BundleRef{.available = false})}) {
        SCOPED_TRACE(bundle ? "not available" : "no bundle");
        try {
            controller().install(storeItem(42, "Tool", bundle), folder);
            FAIL() << "installed";
        } catch (const DownloadError& error) {
            EXPECT_EQ(error.kind(), DownloadError::Kind::bundleUnavailable);
            EXPECT_EQ(error.message(), refusalText("LibraryController.message", 42));
        }
    }
    // The refusal rests on the catalogue item alone, so it comes before any download and before
    // anything is written.
    EXPECT_EQ(requestCount(), 0u);
    EXPECT_TRUE(fs::is_empty(folder.path));
    EXPECT_TRUE(store.all().empty());
}

TEST_F(LibraryControllerTest, RefusesMissingOrWrongDigestAndLeavesNoZip)
{
    const std::string destination = home.file("Applications/Varn/42-tool");
    // An earlier tree without a record: a refused install must leave the files as they are and
    // must not add a record for them.
    TestSupport::writeTestFile(destination + "/old.txt", "earlier install");
    const std::string digest = serveBundle(42, {{"new.txt", "new"}});
    // Changes one character to another hex digit, so the digest keeps its length and form and only
    // its value is wrong: a leading a becomes b, anything else becomes a.
    std::string wrong = digest;
    wrong[0] = wrong[0] == 'a' ? 'b' : 'a';

    struct Case {
        std::string name;
        std::optional<std::string> catalogueDigest;
        const char* key;
        DownloadError::Kind kind;
    };
    using enum DownloadError::Kind;
    // An empty digest counts as missing, not as a mismatch. A trailing space is not trimmed, so a
    // digest that is otherwise right fails to match; letter case is the one difference an install
    // accepts.
    const std::vector<Case> cases = {
        {"absent digest", std::nullopt, "LibraryController.message-3", missingDigest},
        {"empty digest", "", "LibraryController.message-3", missingDigest},
        {"other digest", wrong, "LibraryController.message-4", digestMismatch},
        {"digest with a space", digest + " ", "LibraryController.message-4", digestMismatch},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The server keeps all its requests across the cases, so each case compares with the count
        // just before it.
        const std::size_t downloads = server.requests("/api/products/42/bundle").size();
        try {
            controller().install(storeItem(42, "Tool", available(testCase.catalogueDigest)), folder);
            FAIL() << "installed";
        } catch (const DownloadError& error) {
            EXPECT_EQ(error.kind(), testCase.kind);
            EXPECT_EQ(error.message(), refusalText(testCase.key, 42));
        }
        EXPECT_EQ(server.requests("/api/products/42/bundle").size(), downloads + 1) << "refused after the download";
        EXPECT_TRUE(tmpIsEmpty()) << "no zip left behind";
        EXPECT_EQ(treeSnapshot(destination), "old.txt=file:earlier install\n");
        EXPECT_TRUE(store.all().empty());
    }
}

TEST_F(LibraryControllerTest, ReinstallReplacesTreeAndRecord)
{
    const LibraryItem first = storeItem(9, "Tool", available(serveBundle(9, {{"a.txt", "1"}, {"old.txt", "old"}}), 10));
    // The first install has a file, old.txt, that the second bundle lacks; it shows later whether
    // the trees were replaced or merged.
    controller().install(first, folder);
    // Dated back, so the new record's moment shows.
    Installation dated = store.installation(folderA, 9).value();
    // Recorded times have no fraction, so two installs within one second would be equal and the
    // strict comparison below would fail; second 1000 lies far enough back.
    dated.installedAt = PlatformKit::fromUnixSeconds(1000);
    store.record(dated);

    const std::string secondDigest = serveBundle(9, {{"a.txt", "2"}, {"sub/new.txt", "new"}});
    controller().install(storeItem(9, "Tool", available(secondDigest, 20)), folder);

    // The snapshot covers the whole install folder, so it would also show a staging or backup
    // directory left next to 9-tool.
    EXPECT_EQ(treeSnapshot(folder.path), "9-tool=dir\n9-tool/a.txt=file:2\n9-tool/sub=dir\n9-tool/sub/new.txt=file:new\n")
        << "exactly the new tree, no staging or backup beside it";
    // Folder and product together identify a record, so the second install replaces the first
    // one's entry.
    ASSERT_EQ(store.all().size(), 1u);
    const Installation recorded = store.all()[0];
    EXPECT_EQ(recorded.bundleSha256, secondDigest);
    EXPECT_EQ(recorded.sizeBytes, 20);
    EXPECT_GT(recorded.installedAt, dated.installedAt);
    EXPECT_EQ(InstallationStore(store.file()).all(), store.all());
}

TEST_F(LibraryControllerTest, UnsafeZipLeavesTheDestinationUntouched)
{
    controller().install(storeItem(9, "Tool", available(serveBundle(9, {{"a.txt", "1"}}))), folder);
    // Taken from Applications, above the install folder, because the entries tested below try to
    // climb that far. From Varn/9-tool, ok/../../../evil.txt would end up as
    // Applications/evil.txt.
    const std::string installed = treeSnapshot(home.path() + "/Applications");
    const std::vector<Installation> records = store.all();

    struct Case {
        std::string name;
        std::vector<ZipEntry> entries;
        std::string message;
        DownloadError::Kind kind;
    };
    using enum DownloadError::Kind;
    // The first case starts with a harmless a.txt with new content: it must not reach the
    // installed tree either, although its own path is fine.
    const std::vector<Case> cases = {
        {"parent traversal", {{"a.txt", "2"}, {"../evil.txt", "x"}}, "unsafe zip entry: ../evil.txt", unsafeEntry},
        {"deep traversal", {{"ok/../../../evil.txt", "x"}}, "unsafe zip entry: ok/../../../evil.txt", unsafeEntry},
        {"absolute entry", {{"/tmp/evil.txt", "x"}}, "unsafe zip entry: /tmp/evil.txt", unsafeEntry},
        {"link out of the tree", {{"link", "", "../../.."}}, "unsafe symlink escape in bundle: link → ../../..",
         unsafeLink},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The digest matches the zip, so the download is accepted and the refusal comes from the
        // entries themselves.
        const std::string digest = serveBundle(9, testCase.entries);
        try {
            controller().install(storeItem(9, "Tool", available(digest)), folder);
            FAIL() << "installed";
        } catch (const DownloadError& error) {
            EXPECT_EQ(error.kind(), testCase.kind);
            EXPECT_EQ(error.message(), testCase.message);
        }
        EXPECT_EQ(treeSnapshot(home.path() + "/Applications"), installed);
        EXPECT_FALSE(fs::exists(home.file("Applications/evil.txt")));
        EXPECT_EQ(store.all(), records);
        EXPECT_TRUE(tmpIsEmpty());
    }
}

TEST_F(LibraryControllerTest, RecordFailurePutsTheEarlierTreeBack)
{
    // A fresh install and one over an earlier tree: afterwards the record, unchanged, still
    // names what is on disk.
    for (const bool earlier : {false, true}) {
        SCOPED_TRACE(earlier ? "over an earlier tree" : "fresh");
        // Starts each round from an empty install folder, so nothing from the round before can
        // pass for a restored tree.
        fs::remove_all(folder.path);
        fs::create_directories(folder.path);
        if (earlier) {
            TestSupport::writeTestFile(folder.path + "/9-tool/old.txt", "old");
        }
        const std::string digest = serveBundle(9, {{"a.txt", "1"}});
        // The store file turns into a folder: it can be locked but no longer written.
        fs::create_directories(store.file());

        // By the time the record fails the new tree is already unpacked, so the install has to
        // undo its own work before it passes the error on.
        EXPECT_THROW(controller().install(storeItem(9, "Tool", available(digest)), folder), PlatformKit::FileError);
        EXPECT_EQ(treeSnapshot(folder.path), earlier ? "9-tool=dir\n9-tool/old.txt=file:old\n" : "")
            << "no new tree, no staging or backup";
        // Looks at the store in memory: a record that could not be written must not stay there
        // either.
        EXPECT_TRUE(store.all().empty()) << "not listed as installed when the record was not kept";
        EXPECT_TRUE(tmpIsEmpty());
        fs::remove_all(store.file());
    }
}

TEST_F(LibraryControllerTest, PicturesTextsAndDetail)
{
    server.reply("GET", "/api/products/5/content-assets/hero.png", ScriptedReply{.body = "\x89PNG", .contentType = ""});
    // The bytes FF and FE can never occur in UTF-8. The text comes back with one U+FFFD for each
    // of them, while pictures are returned byte for byte.
    server.reply("GET", "/api/products/5/content-assets/guide.md",
                 ScriptedReply{.body = std::string("ok \xff\xfe end"), .contentType = ""});
    server.reply("GET", "/api/products/5/content-assets/prompt.txt", ScriptedReply{.body = "Install me", .contentType = ""});
    server.reply("GET", "/api/products/5/detail",
                 ScriptedReply{.body = R"({"detail_html":"<p>","ai_prompt_path":"prompt.txt"})"});
    LibraryItem item = storeItem(5, "Five", std::nullopt);
    LibraryController library = controller();

    // An absent path and an empty one both mean that there is no picture, so the answer is nullopt
    // and not an error.
    EXPECT_EQ(library.heroImageData(item), std::nullopt);
    item.hero_path = "";
    EXPECT_EQ(library.heroImageData(item), std::nullopt);
    EXPECT_EQ(library.assetImageData(item, ""), std::nullopt);
    EXPECT_EQ(library.assetText(item, ""), std::nullopt);
    EXPECT_EQ(requestCount(), 0u) << "no request for an absent or empty path";

    item.hero_path = "hero.png";
    EXPECT_EQ(library.heroImageData(item), "\x89PNG");
    EXPECT_EQ(library.assetImageData(item, "hero.png"), "\x89PNG");
    EXPECT_EQ(library.assetText(item, "guide.md"), "ok \uFFFD\uFFFD end");
    EXPECT_EQ(library.productDetail(item).detail_html, "<p>");
    // Takes two requests: the detail names the prompt's path, and the prompt is then fetched as an
    // asset of the same product.
    EXPECT_EQ(library.installPrompt(item), "Install me");

    // An empty prompt path ends the search after the detail, as the count below shows with one
    // more request instead of two.
    server.reply("GET", "/api/products/5/detail", ScriptedReply{.body = R"({"ai_prompt_path":""})"});
    const std::size_t before = requestCount();
    EXPECT_EQ(library.installPrompt(item), std::nullopt);
    EXPECT_EQ(requestCount(), before + 1) << "only the detail was asked for";

    // A path that is given but cannot be fetched is an error, unlike an absent one; callers have
    // to tell nullopt from a throw.
    server.reply("GET", "/api/products/5/content-assets/hero.png", ScriptedReply{.status = 404, .body = "gone"});
    EXPECT_THROW((void)library.heroImageData(item), APIError);
}

TEST_F(LibraryControllerTest, CataloguePathsStayInTheProductsAssets)
{
    server.reply("GET", "/api/products/5/detail", ScriptedReply{.body = R"({"ai_prompt_path":"../../library"})"});
    LibraryItem item = storeItem(5, "Five", std::nullopt);
    // From /api/products/5/content-assets this path climbs to /api/products/library, out of the
    // product's assets.
    item.hero_path = "img/../../../library";
    LibraryController library = controller();

    EXPECT_THROW((void)library.heroImageData(item), PlatformKit::URLError);
    // This path would lead to /api/products/5/detail, which the server does answer, so only a
    // check before the request can make the call fail.
    EXPECT_THROW((void)library.assetImageData(item, "./../detail"), PlatformKit::URLError);
    EXPECT_THROW((void)library.installPrompt(item), PlatformKit::URLError);
    const auto requests = server.requests();
    // The one request belongs to installPrompt, which needs the detail to learn the path it then
    // refuses.
    ASSERT_EQ(requests.size(), 1u) << "only the detail was asked for";
    EXPECT_EQ(requests.front().path, "/api/products/5/detail");
}

TEST_F(LibraryControllerTest, MovesATreeMovedAsideBackEvenWhenTheInstallIsRefused)
{
    // An install cut between the two renames of a swap: the old tree is moved aside and
    // nothing is in its place, while the record still names it.
    const std::string backup = folder.path + "/.backup-9-tool-0F0E0D0C-0B0A-4908-8706-050403020100";
    TestSupport::writeTestFile(backup + "/a.txt", "old");
    store.record(Installation{.folderId = folderA, .productId = 9, .slug = "9-tool", .name = "Tool"});
    (void)serveBundle(9, {{"a.txt", "new"}});

    // The digest given is not the bundle's, so this install fails, yet the old tree must be back
    // in its place afterwards.
    EXPECT_THROW(controller().install(storeItem(9, "Tool", available(std::string(64, '0'))), folder), DownloadError);
    // The backup directory must be gone as well: it is moved back, not copied.
    EXPECT_EQ(treeSnapshot(folder.path), "9-tool=dir\n9-tool/a.txt=file:old\n");
    EXPECT_TRUE(tmpIsEmpty());
}

TEST_F(LibraryControllerTest, AnInstallKilledMidDownloadLeavesOneFileTheNextInstallSweeps)
{
    const std::vector<ZipEntry> entries = {{"a.txt", "new"}};
    const std::string digest = serveBundle(9, entries);
    const std::string zip = home.file("zips/9-1.zip");
    // The first answer is slow enough for the install to be killed while it waits.
    server.reply("GET", "/api/products/9/bundle",
                 {ScriptedReply{.body = PlatformKit::readFile(zip).value(), .contentType = "application/zip",
                                .delay = std::chrono::milliseconds(1500)},
                  ScriptedReply{.body = PlatformKit::readFile(zip).value(), .contentType = "application/zip"}});
    const LibraryItem item = storeItem(9, "Tool", available(digest));
    // The download's name is made of the folder id and the slug, not of anything random. That lets
    // a later install into the same destination find what a killed one left behind.
    const std::string partial =
        home.file("Library/Application Support/Varn/Downloads/install-" + std::string(folderA) + "-9-tool.zip");

    // The child gets a copy of the fixture and runs the install, while the parent goes on serving
    // the requests and decides when to kill it.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // No exception may leave this block, or the child would go on into gtest's own handling.
        // _exit then ends it without running destructors or exit handlers, so the teardown happens
        // in the parent alone.
        try {
            controller().install(item, folder);
        } catch (...) {
        }
        ::_exit(0);
    }
    // Waits until the server has seen the request; its answer is held back for 1500 ms, so the
    // kill falls into the download. The limit of 60 seconds keeps the loop from running forever if
    // the request never comes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (server.requests("/api/products/9/bundle").empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(child, SIGKILL);
    int status = 0;
    // Waits for the child to be really gone, so that nothing changes the folders while they are
    // being read.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child that ended by itself would have exited with 0 and cleaned up, and the checks below
    // would prove nothing about a kill.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the install ended before the kill";
    std::vector<std::string> left;
    // Both places are searched, so a file left in the temporary folder would show up next to the
    // expected one.
    for (const std::string& folderName : {home.file("tmp"), fs::path(partial).parent_path().string()}) {
        for (const auto& entry : fs::directory_iterator(folderName)) {
            left.push_back(entry.path().string());
        }
    }
    EXPECT_EQ(left, std::vector<std::string>{partial}) << "the download is under the destination's name";
    // A folder of ours on disk, not a name another user could take first in a shared one.
    EXPECT_EQ(fs::symlink_status(fs::path(partial).parent_path()).permissions() & fs::perms::all,
              fs::perms::owner_all);

    // The second scripted answer has no delay. This install uses the same download path as the
    // killed one, so it has to cope with the file already there.
    controller().install(item, folder);
    EXPECT_EQ(treeSnapshot(folder.path + "/9-tool"), "a.txt=file:new\n");
    EXPECT_TRUE(tmpIsEmpty());
    // The Downloads folder may stay, but neither the old partial file nor the new zip may be left
    // in it.
    EXPECT_TRUE(fs::is_empty(fs::path(partial).parent_path()));
}

TEST_F(LibraryControllerTest, RemoveTakesTheInstallAway)
{
    controller().install(storeItem(9, "Tool", available(serveBundle(9, {{"a.txt", "1"}}))), folder);
    // The caller passes no slug, just the folder and the product id; both the tree and its record
    // have to go.
    controller().remove(folder, 9);
    EXPECT_FALSE(fs::exists(home.file("Applications/Varn/9-tool")));
    EXPECT_TRUE(fs::is_directory(folder.path)) << "the install folder itself stays";
    EXPECT_TRUE(store.all().empty());
}

}  // namespace
