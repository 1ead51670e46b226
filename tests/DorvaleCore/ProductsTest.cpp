/*
 * Drives the software library service through whole user journeys: signing in, listing,
 * installing, updating, opening and removing products. The fixture supplies a server for catalogue
 * and bundles, the folder and installation stores, and a workspace that records what is opened. A
 * test first serves a bundle, puts its digest into the catalogue, and then calls the service and
 * looks at rows, disk and recorded calls. Further tests cover which folders count for which
 * operation and how failures reach the caller.
 */
#include "ServiceFixture.h"

#include "DorvaleCore/SoftwareSyncError.h"

#include "VarnCoreKit/AppPaths.h"

#include "ZipFixture.h"

#include "LocalizationKit/CLILocalization.h"

#include "PlatformKit/FileSystem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace DorvaleCore;
using DorvaleCoreTest::ServiceTest;
namespace fs = std::filesystem;

namespace {

using ProductsTest = ServiceTest;

// Builds one catalogue entry as JSON text. Values are inserted without escaping, so a name must
// not contain quotes or backslashes. Entries are joined with commas by the caller.
std::string item(std::int64_t id, const std::string& name, const std::string& digest)
{
    return R"({"product":{"id":)" + std::to_string(id) + R"(,"name":")" + name +
           R"(","platforms":["mac"]},"bundle":{"available":true,"sha256":")" + digest + R"(","size":10}})";
}

// Shortens rows to texts such as 7:installed, which keeps their order and makes a failed
// comparison easy to read.
std::vector<std::string> statuses(const std::vector<SoftwareProductRow>& rows)
{
    std::vector<std::string> result;
    for (const SoftwareProductRow& row : rows) {
        result.push_back(std::to_string(row.productId) + ":" + row.status);
    }
    return result;
}

TEST_F(ProductsTest, SignInListInstallOpenUninstallSignOut)
{
    // The bundle is served first because its digest has to go into the catalogue entry.
    const std::string appDigest =
        serveBundle(7, {{"Tool.app/Contents/Info.plist", "plist"}, {"Tool.app/Contents/MacOS/tool", "bin"}});
    const std::string plainDigest = serveBundle(8, {{"README.md", "read me"}, {"bin/run", "x"}});
    serveCatalogue(item(7, "Tool", appDigest) + "," + item(8, "Plain Kit", plainDigest));

    EXPECT_EQ(service.accountStatus().session, VarnAccountSessionState::signedOut);
    EXPECT_EQ(service.signInWithAccountToken("tok").size(), 2u);
    EXPECT_EQ(service.accountStatus().planLabel, "device-sso");

    EXPECT_EQ(statuses(service.softwareProducts()), (std::vector<std::string>{"7:notInstalled", "8:notInstalled"}));

    service.install(7);
    service.update(8);  // update of a product that is not installed installs it
    const std::vector<SoftwareProductRow> rows = service.softwareProducts();
    EXPECT_EQ(statuses(rows), (std::vector<std::string>{"7:installed", "8:installed"}));
    EXPECT_TRUE(rows[0].canOpen());
    // Product folders are named from the id and the name in lower case with a hyphen for the
    // space, so Plain Kit with id 8 becomes 8-plain-kit.
    const std::string folder = VarnCoreKit::AppPaths::defaultInstallDir();
    ASSERT_EQ(folders.all().size(), 1u);
    EXPECT_EQ(folders.all()[0].name, "Varn Apps");
    EXPECT_TRUE(PlatformKit::fileExists(folder + "/7-tool/Tool.app/Contents/MacOS/tool"));

    // Product 7 holds an application bundle, so that is what gets opened. Product 8 has none, and
    // its folder is opened instead.
    service.openInstalled(7);
    service.openInstalled(8);
    EXPECT_EQ(workspace.opened, (std::vector<std::string>{folder + "/7-tool/Tool.app", folder + "/8-plain-kit"}));
    EXPECT_EQ(workspace.timeLimit, 30);

    service.uninstall(7);
    EXPECT_FALSE(PlatformKit::fileExists(folder + "/7-tool"));
    EXPECT_EQ(statuses(service.softwareProducts()), (std::vector<std::string>{"7:notInstalled", "8:installed"}));
    // Removing a product must leave the session alone; only signOut ends it.
    EXPECT_EQ(service.accountStatus().session, VarnAccountSessionState::signedIn);

    service.signOut();
    EXPECT_EQ(service.accountStatus().session, VarnAccountSessionState::signedOut);
    // Listing needs a session, so after signing out it throws instead of returning an empty list.
    EXPECT_THROW((void)service.softwareProducts(), SoftwareSyncError);
}

TEST_F(ProductsTest, OpenWithGuidanceNamesWhatWasOpenedAndTheKind)
{
    const std::string appDigest =
        serveBundle(7, {{"Tool.app/Contents/Info.plist", "plist"}, {"Tool.app/Contents/MacOS/tool", "bin"}});
    const std::string skillDigest = serveBundle(8, {{"SKILL.md", "# skill"}});
    serveCatalogue(item(7, "Tool", appDigest) + "," + item(8, "Plain Kit", skillDigest));
    (void)service.signInWithAccountToken("tok");
    service.install(7);
    service.install(8);
    const std::string folder = VarnCoreKit::AppPaths::defaultInstallDir();

    // The store's runtime goes in; the path opened, the application flag and the final kind are
    // expected back.
    struct Case {
        std::int64_t id;
        std::optional<std::string> runtime;
        std::string launchPath;
        bool application;
        ProductRuntimeKind kind;
    };
    const std::vector<Case> cases = {
        // A bundle is a native application whatever the store says.
        {7, "python cli", folder + "/7-tool/Tool.app", true, ProductRuntimeKind::nativeApp},
        // A vague or absent runtime yields to what the folder holds.
        {8, std::nullopt, folder + "/8-plain-kit", false, ProductRuntimeKind::agentSkill},
        {8, "", folder + "/8-plain-kit", false, ProductRuntimeKind::agentSkill},
        {8, "something else", folder + "/8-plain-kit", false, ProductRuntimeKind::agentSkill},
        // A definite runtime stands.
        {8, "web-app", folder + "/8-plain-kit", false, ProductRuntimeKind::webApp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + c.runtime.value_or("(none)"));
        // The workspace collects across calls, so without clearing it the next comparison would
        // also see earlier cases.
        workspace.opened.clear();
        const SoftwareLibraryService::OpenGuidance guidance = service.openInstalledWithGuidance(c.id, c.runtime);
        EXPECT_EQ(workspace.opened, std::vector<std::string>{c.launchPath});
        EXPECT_EQ(guidance.productId, c.id);
        EXPECT_EQ(guidance.launchPath, c.launchPath);
        EXPECT_EQ(guidance.installPath, folder + "/" + std::to_string(c.id) + (c.id == 7 ? "-tool" : "-plain-kit"));
        EXPECT_EQ(guidance.openedApplication, c.application);
        EXPECT_EQ(guidance.runtimeKind, c.kind);
        // The steps must belong to the final kind, not to the runtime text that was passed in.
        EXPECT_EQ(guidance.nextSteps, ProductRuntime::nextSteps(c.kind, guidance.installPath));
        EXPECT_FALSE(guidance.nextSteps.empty());
    }
    // A product that is not installed still throws; only a failure of the opening itself is
    // carried inside the guidance.
    EXPECT_THROW((void)service.openInstalledWithGuidance(99, std::nullopt), SoftwareSyncError);
    workspace.failure = PlatformKit::WorkspaceError(PlatformKit::WorkspaceError::Kind::failed, "x", "refused");
    // In contrast to openInstalled, which lets the workspace error through, this call returns
    // normally and puts the failure in openFailure.
    const SoftwareLibraryService::OpenGuidance failed = service.openInstalledWithGuidance(7, std::nullopt);
    EXPECT_TRUE(failed.openFailure.has_value()) << "a failed open is no success";
    EXPECT_FALSE(failed.nextSteps.empty()) << "the steps still come";
}

// One catalogue answer serves an install: the road and the bundle both come from it.
TEST_F(ProductsTest, AnInstallAsksForTheCatalogueOnce)
{
    // Stores a token directly instead of signing in, so the count below covers the install alone.
    keepToken("tok");
    serveCatalogue(item(7, "Tool", serveBundle(7, {{"Tool.app/Contents/MacOS/tool", "v1"}})));
    service.install(7);
    EXPECT_EQ(catalogueKeys().size(), 1u);
    EXPECT_EQ(server.requests("/api/products/7/bundle").size(), 1u);
}

// A window leaves the replaced tree to a worker of its own: until that runs, the tree
// waits hidden beside the new one.
TEST_F(ProductsTest, AnUpdateCanLeaveTheReplacedTreeForLater)
{
    keepToken("tok");
    serveCatalogue(item(7, "Tool", serveBundle(7, {{"Tool.app/Contents/MacOS/tool", "v1"}})));
    service.install(7);

    // Serves new content for the same id, which changes the digest in the catalogue as well.
    serveCatalogue(item(7, "Tool", serveBundle(7, {{"Tool.app/Contents/MacOS/tool", "v2"}})));
    std::vector<std::function<void()>> deferred;
    // The service hands over the deletion as a function instead of running it, and the test
    // decides when it happens.
    service.setOldTreeRemoval([&](std::function<void()> deletion) { deferred.push_back(std::move(deletion)); });
    service.update(7);
    const std::string folder = VarnCoreKit::AppPaths::defaultInstallDir();
    // The new version is already in place before the deletion has run.
    EXPECT_EQ(PlatformKit::readFile(folder + "/7-tool/Tool.app/Contents/MacOS/tool"), "v2");
    ASSERT_EQ(deferred.size(), 1u);
    // Lists names without filtering, so a hidden entry is counted too. The iterator's order is
    // unspecified, which is why only the number is checked while there are two.
    const auto entries = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    };
    ASSERT_EQ(entries().size(), 2u) << "the replaced tree waits";
    // Runs the one waiting deletion, after which the new tree must be the only entry left.
    deferred.front()();
    EXPECT_EQ(entries(), (std::vector<std::string>{"7-tool"}));
}

TEST_F(ProductsTest, ProductNotInLibraryChangesNothingOnDisk)
{
    keepToken("tok");
    serveCatalogue(item(7, "Tool", "aa"));
    // Taken after the token is stored, so that the token itself does not show up as a difference.
    const std::string before = TestSupport::treeSnapshot(home.path());
    try {
        service.install(99);
        // Reached only if install does not throw, which would otherwise let the test pass
        // unnoticed.
        FAIL();
    } catch (const SoftwareSyncError& error) {
        EXPECT_EQ(error.kind(), SoftwareSyncError::Kind::productNotInLibrary);
        EXPECT_EQ(error.productId(), 99);
    }
    EXPECT_EQ(TestSupport::treeSnapshot(home.path()), before);
    // The request is refused before any download is tried.
    EXPECT_TRUE(server.requests("/api/products/99/bundle").empty());
}

TEST_F(ProductsTest, OnlyTheDefaultFolderCounts)
{
    fs::create_directories(home.file("Other"));
    const VarnCoreKit::Folder other = folders.add("Other", home.file("Other"));
    fs::create_directories(home.file("Other/5"));
    // The record and the directory are both real, but they belong to a folder that is not the
    // default one.
    installations.record({.folderId = other.id, .productId = 5, .slug = "5", .name = "Elsewhere"});

    try {
        service.openInstalled(5);
        FAIL();
    } catch (const SoftwareSyncError& error) {
        EXPECT_EQ(error.kind(), SoftwareSyncError::Kind::notInstalled);
    }
    EXPECT_TRUE(workspace.opened.empty());

    service.uninstall(5);  // not installed in the default folder: only the folder is ensured
    EXPECT_TRUE(PlatformKit::isDirectory(home.file("Other/5")));
    // The product in the other folder keeps both its files and its record, since uninstall looks
    // in the default folder only.
    EXPECT_TRUE(installations.installation(other.id, 5));
    // The default folder was not registered before, so uninstall has added it behind the existing
    // one.
    ASSERT_EQ(folders.all().size(), 2u);
    EXPECT_EQ(folders.all()[1].name, "Varn Apps");
    EXPECT_TRUE(PlatformKit::isDirectory(VarnCoreKit::AppPaths::defaultInstallDir()));
}

TEST_F(ProductsTest, OnlyInstallationsInRegisteredFoldersCount)
{
    keepToken("tok");
    serveCatalogue(R"({"product":{"id":5,"name":"Five"}},{"product":{"id":6,"name":"Six"}})");
    const VarnCoreKit::Folder registered = service.ensureDefaultFolder();
    installations.record({.folderId = registered.id, .productId = 5, .slug = "5", .name = "Five"});
    // A record left behind by a folder that is no longer registered.
    installations.record({.folderId = "forgotten-folder", .productId = 6, .slug = "6", .name = "Six"});
    // Product 6 has a record, but its folder id matches no registered folder, so the row says
    // notInstalled.
    EXPECT_EQ(statuses(service.softwareProducts()), (std::vector<std::string>{"5:installed", "6:notInstalled"}));

    fs::create_directories(home.file("Other"));
    const VarnCoreKit::Folder other = folders.add("Other", home.file("Other"));
    installations.record({.folderId = other.id, .productId = 6, .slug = "6", .name = "Six"});
    // The list accepts a record in any registered folder, which is wider than openInstalled and
    // uninstall, as these look only at the default one.
    EXPECT_EQ(statuses(service.softwareProducts()), (std::vector<std::string>{"5:installed", "6:installed"}));
}

TEST_F(ProductsTest, FailedOpenIsReportedWithPathAndReason)
{
    const VarnCoreKit::Folder folder = service.ensureDefaultFolder();
    fs::create_directories(folder.path + "/3");
    // Folder and record are made by hand, so this test needs neither a token nor a catalogue.
    installations.record({.folderId = folder.id, .productId = 3, .slug = "3", .name = "Three"});
    // From here on the workspace reports this error, and the service has to pass on its kind, path
    // and reason unchanged.
    workspace.failure =
        PlatformKit::WorkspaceError(PlatformKit::WorkspaceError::Kind::timedOut, folder.path + "/3", "no answer in 30 s");
    try {
        service.openInstalled(3);
        FAIL() << "the failure is not dropped";
    } catch (const PlatformKit::WorkspaceError& error) {
        EXPECT_EQ(error.kind(), PlatformKit::WorkspaceError::Kind::timedOut);
        EXPECT_EQ(error.path(), folder.path + "/3");
        EXPECT_EQ(error.reason(), "no answer in 30 s");
        // The message is the localised text filled with path first and reason second, so swapping
        // the two would show here.
        EXPECT_EQ(std::string(error.what()), LocalizationKit::CLILocalization::format(
                                                 "SoftwareLibraryService.message-2", {error.path(), error.reason()}));
    }
}

}  // namespace
