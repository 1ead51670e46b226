/*
 * Builds a small product cache in a temporary home and checks which folders a prune removes, what
 * its report says and what stays on disk. The prune tests share one fixture, and their expected
 * byte sums follow from the file sizes it writes. Most of them compare the report with the state
 * of the folders afterwards, since a correct report alone would not show that the right things
 * were deleted. The remaining tests pin the JSON text of the live-product manifest and of the
 * report, and check that both survive a round trip.
 */
#include "VarnCoreKit/CatalogCachePruner.h"

#include "VarnCoreKit/AppPaths.h"
#include "VarnCoreKit/CatalogLiveManifest.h"

#include "TempHome.h"

#include "PlatformKit/FileSystem.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace VarnCoreKit;
namespace fs = std::filesystem;

class CatalogCachePrunerTest : public ::testing::Test {
protected:
    // Product 7 holds 300 + 20 = 320 bytes, so a sum that misses the nested hidden file would come
    // out as 300. The folder "abc" has no numeric name and stands for anything in the cache that
    // is not a product.
    CatalogCachePrunerTest()
    {
        TestSupport::writeTestFile(products + "/5/a.bin", std::string(100, 'x'));
        TestSupport::writeTestFile(products + "/7/a.bin", std::string(300, 'x'));
        TestSupport::writeTestFile(products + "/7/deep/.hidden", std::string(20, 'x'));
        TestSupport::writeTestFile(products + "/abc/a.bin", "x");
    }

    // Members are initialised in the order they are declared, so home has to come before products,
    // which is built from it.
    TestSupport::TempHome home;
    std::string products = home.file("products");
};

TEST_F(CatalogCachePrunerTest, RemovesOnlyStaleNumericFoldersAndADryRunOnlyLists)
{
    const CatalogCachePruner::Report dry = CatalogCachePruner::prune({5}, products, true);
    EXPECT_TRUE(dry.dryRun);
    EXPECT_TRUE(dry.hasWork());
    EXPECT_EQ(dry.removedProductIDs, std::vector<std::int64_t>{7});
    EXPECT_EQ(dry.freedBytes, 320);
    EXPECT_TRUE(fs::exists(products + "/7")) << "a dry run removes nothing";

    // The real run gets the same input as the dry one, so the two reports should differ in the
    // dryRun flag alone. The 1 is the number of live products, not of removed ones.
    const CatalogCachePruner::Report real = CatalogCachePruner::prune({5}, products, false);
    EXPECT_EQ(real, (CatalogCachePruner::Report{false, 1, {7}, 320, {}, std::nullopt, std::nullopt}));
    EXPECT_FALSE(fs::exists(products + "/7"));
    EXPECT_TRUE(fs::exists(products + "/5"));
    EXPECT_TRUE(fs::exists(products + "/abc/a.bin")) << "a non-numeric folder is never touched";

    // Nothing stale is left now: 5 is live and "abc" carries no ID.
    const CatalogCachePruner::Report nothing = CatalogCachePruner::prune({5}, products, true);
    EXPECT_FALSE(nothing.hasWork());
    EXPECT_EQ(nothing.freedBytes, 0);
}

TEST_F(CatalogCachePrunerTest, EmptyCatalogAndMissingFolder)
{
    struct Case {
        const char* name;
        std::set<std::int64_t> live;
        std::string folder;
        CatalogCachePruner::Report expected;
    };
    // An empty live set is answered with a reason and no removals, not read as "everything is
    // stale". A missing folder takes precedence: with nothing cached, the same empty set gives no
    // reason.
    const std::vector<Case> cases = {
        {"empty live set", {}, products, {true, 0, {}, 0, {}, std::nullopt, "empty-catalog"}},
        {"missing folder, empty live set", {}, home.file("none"), {true, 0, {}, 0, {}, std::nullopt, std::nullopt}},
        {"missing folder", {1, 2}, home.file("none"), {true, 2, {}, 0, {}, std::nullopt, std::nullopt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CatalogCachePruner::prune(c.live, c.folder, true), c.expected);
    }
    EXPECT_TRUE(fs::exists(products + "/7"));
    EXPECT_FALSE(fs::exists(home.file("none")));
}

TEST_F(CatalogCachePrunerTest, FoldersAreHandledUnderTheirListedNamesAndLinksAreNotFollowed)
{
    // Different folder names can give the same ID: "007" and "7" are both 7, and "+9" is 9.
    // Removal must therefore use the name as listed; a path rebuilt from the ID 9 would miss "+9".
    TestSupport::writeTestFile(products + "/007/a.bin", std::string(50, 'x'));
    TestSupport::writeTestFile(products + "/+9/a.bin", std::string(9, 'x'));
    TestSupport::writeTestFile(home.file("outside/keep.bin"), std::string(1000, 'x'));
    fs::create_directory_symlink(home.file("outside"), products + "/12");
    fs::create_directory_symlink(home.file("outside"), products + "/5/link");

    std::vector<std::int64_t> ids = CatalogCachePruner::cachedProductIDs(products);
    // Directory iteration has no fixed order, so the IDs are sorted before comparing. The repeated
    // 7 stays, one for each folder.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::int64_t>{5, 7, 7, 9, 12}));

    // A symbolic link's own size is the length of the target path it stores.
    const std::int64_t linkSize = static_cast<std::int64_t>(home.file("outside").size());
    const CatalogCachePruner::Report report = CatalogCachePruner::prune({5}, products, false);
    EXPECT_EQ(report.removedProductIDs, (std::vector<std::int64_t>{7, 7, 9, 12}));
    EXPECT_EQ(report.failedProductIDs, std::vector<std::int64_t>{});
    EXPECT_EQ(report.freedBytes, 50 + 320 + 9 + linkSize) << "the link counts as itself, not its target";
    for (const char* name : {"007", "7", "+9", "12"}) {
        SCOPED_TRACE(name);
        // symlink_status looks at the entry itself, so a link left behind would be seen even if
        // its target were gone.
        EXPECT_FALSE(fs::exists(fs::symlink_status(products + "/" + name)));
    }
    EXPECT_TRUE(fs::exists(home.file("outside/keep.bin"))) << "the link's target is left alone";
    EXPECT_EQ(CatalogCachePruner::measure(products + "/5"), 100 + linkSize);
}

TEST_F(CatalogCachePrunerTest, AFolderThatCannotBeRemovedCountsNoBytes)
{
    // Root bypasses the permission bits, so the removal below would succeed.
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root removes anything";
    }
    // Deleting an entry needs write permission on the folder that holds it, so this blocks the
    // removal of products/7 itself.
    fs::permissions(products, fs::perms::owner_write, fs::perm_options::remove);
    const CatalogCachePruner::Report report = CatalogCachePruner::prune({5}, products, false);
    // Write permission comes back before the checks, because the ASSERT below can leave the test
    // early.
    fs::permissions(products, fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(report.failedProductIDs, std::vector<std::int64_t>{7});
    EXPECT_TRUE(report.removedProductIDs.empty());
    EXPECT_EQ(report.freedBytes, 0);
    ASSERT_TRUE(report.failureMessage);
    EXPECT_NE(report.failureMessage->find("products/7"), std::string::npos) << *report.failureMessage;
}

TEST(CatalogLiveManifestTest, SavesCompactSortedAndLoadsBack)
{
    TestSupport::TempHome home;
    const std::string path = CatalogLiveManifestStore::fileURL(home.file("a/b"));
    EXPECT_EQ(path, home.file("a/b/catalog-live.json"));
    EXPECT_EQ(CatalogLiveManifestStore::defaultFileURL(), VarnCoreKit::AppPaths::support() + "/catalog-live.json");

    const CatalogLiveManifest manifest{{7, 3, 7}, PlatformKit::fromUnixSeconds(1700000000)};
    CatalogLiveManifestStore::save(manifest, path);
    // The file keeps the IDs in the given order with the duplicate; liveProductIDs folds 7, 3, 7
    // into the set 3, 7.
    EXPECT_EQ(PlatformKit::readFile(path), R"({"generatedAt":"2023-11-14T22:13:20Z","productIDs":[7,3,7]})");
    EXPECT_EQ(CatalogLiveManifestStore::load(path), manifest);
    EXPECT_EQ(manifest.liveProductIDs(), (std::set<std::int64_t>{3, 7}));

    // A numeric date, a fraction of a second, a missing key and plain garbage all load as no
    // manifest, the same answer as for a missing file.
    for (const char* bad : {R"({"generatedAt":1700000000,"productIDs":[1]})",
                            R"({"generatedAt":"yesterday","productIDs":[1]})",
                            R"({"generatedAt":"2023-11-14T22:13:20.5Z","productIDs":[1]})",
                            R"({"productIDs":[1]})", "not json"}) {
        SCOPED_TRACE(bad);
        TestSupport::writeTestFile(path, bad);
        EXPECT_EQ(CatalogLiveManifestStore::load(path), std::nullopt);
    }
    EXPECT_EQ(CatalogLiveManifestStore::load(home.file("missing.json")), std::nullopt);
}

TEST(CatalogCachePrunerReportTest, JsonLeavesOutAbsentOptionals)
{
    // The last two fields are empty, so their keys are left out, not written as null, and fromJson
    // has to read a missing key as absent.
    const CatalogCachePruner::Report report{true, 2, {4}, 10, {}, std::nullopt, std::nullopt};
    EXPECT_EQ(report.toJson().dump(),
              R"({"dryRun":true,"liveProductCount":2,"removedProductIDs":[4],"freedBytes":10,"failedProductIDs":[]})");
    EXPECT_EQ(CatalogCachePruner::Report::fromJson(nlohmann::json::parse(report.toJson().dump())), report);
}

}  // namespace
