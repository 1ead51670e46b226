/*
 * Checks how the map from product id to bundle id is built and which source supplies it. One
 * source is a scan of the app folders in a monorepo, the other a packaged JSON file found in a
 * bundle or in the application around the running executable. The resolve() step then picks one of
 * the two maps as a whole. Folders and files are created in a temporary home for each case.
 */
#include "DorvaleCore/ProductBundleIndex.h"

#include "FeedFixture.h"
#include "TempHome.h"

#include "InteropKit/FennexProductIndex.h"

#include "LocalizationKit/Bundle.h"

#include <gtest/gtest.h>

using namespace DorvaleCore;
using TestSupport::TempHome;
using TestSupport::writeTestFile;

namespace {

TEST(ProductBundleIndexTest, ScansInTheFileBrowsersOrder)
{
    struct Case {
        std::vector<std::string> folders;  // each claims product 7 with bundle id "id.<folder>"
        std::string winner;
    };
    // Both folders claim the same id, so the single entry left tells which was taken first. By
    // value 2 comes before 10, but with the -tarko ending app10 is the winner, so the digit rule
    // alone does not predict the result.
    const Case cases[] = {
        {{"app10", "app2"}, "app2"},         // digit runs by value
        {{"beta", "Alpha"}, "Alpha"},        // letters without regard to case
        {{"app2-tarko", "app10-tarko"}, "app10-tarko"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.winner);
        const TempHome home;
        for (const std::string& folder : c.folders) {
            DorvaleCoreTest::writeMonorepoApp(home.file("mono"), folder, 7, "id." + folder);
        }
        EXPECT_EQ(ProductBundleIndex::load(home.file("mono/apps")), (ProductBundleIndex::Index{{7, "id." + c.winner}}));
    }
}

TEST(ProductBundleIndexTest, TheMonorepoIndexHidesThePackagedOneWhole)
{
    TempHome home;
    EXPECT_TRUE(ProductBundleIndex::loadFromMonorepo().empty()) << "no monorepo";
    DorvaleCoreTest::writeMonorepoApp(home.file("mono"), "viewer", 3, "org.sample.viewer");
    // Must come after the check above, which relies on no monorepo being found.
    home.setEnv("TARKO_APP_MONO", home.file("mono"));
    const ProductBundleIndex::Index live = ProductBundleIndex::loadFromMonorepo();
    EXPECT_EQ(live, (ProductBundleIndex::Index{{3, "org.sample.viewer"}}));

    // Product 4 exists only here. Its absence from the resolved map shows that the two sources are
    // not merged entry by entry.
    const ProductBundleIndex::Index bundled{{3, "org.packaged.viewer"}, {4, "org.packaged.editor"}};
    EXPECT_EQ(ProductBundleIndex::resolve(live, bundled), live);
    EXPECT_EQ(ProductBundleIndex::resolve({}, bundled), bundled);
}

TEST(ProductBundleIndexTest, PackagedIndexFromTheBundleElseTheEnclosingApplication)
{
    const TempHome home;
    const std::string app = home.file("Dorvale.app");
    // The application's index is in place from the start, so the later steps change only the
    // tool's own folder.
    writeTestFile(InteropKit::FennexProductIndex::resourceURL(app), R"([{"productId":5,"bundleID":"org.app"}])");
    const std::string helper = app + "/Contents/Helpers/dorvale";
    writeTestFile(helper, "tool", 0755);
    const std::string tool = home.file("Tool");
    writeTestFile(tool + "/dorvale", "tool", 0755);
    const auto toolBundle = LocalizationKit::Bundle::open(tool);
    ASSERT_TRUE(toolBundle);

    // The command-line tool's own folder holds no index: the application around it does.
    EXPECT_EQ(ProductBundleIndex::loadBundled(*toolBundle, helper), (ProductBundleIndex::Index{{5, "org.app"}}));
    // The same bundle gives nothing once the executable lies outside an application, as there is
    // no second place to search.
    EXPECT_TRUE(ProductBundleIndex::loadBundled(*toolBundle, tool + "/dorvale").empty());
    writeTestFile(tool + "/product-bundle-index.json", "[]");
    EXPECT_EQ(ProductBundleIndex::loadBundled(*toolBundle, helper), (ProductBundleIndex::Index{{5, "org.app"}}))
        << "an empty index of the bundle's own counts as none";
    writeTestFile(tool + "/product-bundle-index.json", R"([{"productId":6,"bundleID":"org.tool"}])");
    // An index with entries in the bundle wins, and product 5 from the application is not added to
    // it.
    EXPECT_EQ(ProductBundleIndex::loadBundled(*toolBundle, helper), (ProductBundleIndex::Index{{6, "org.tool"}}));
}

}  // namespace
