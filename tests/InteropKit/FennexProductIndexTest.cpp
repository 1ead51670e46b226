/*
 * Checks an index from product numbers to bundle identifiers, from building it to reading it
 * inside an application. The scan walks application folders and pairs the number in each
 * varn-product.json with the identifier in its Packaging/Info.plist. The index is then written as
 * JSON, embedded in an app bundle and loaded back by path or as a bundle resource. Scanning and
 * loading from a bundle tolerate bad or absent files, while parsing the JSON directly throws. The
 * helpers build small application folders under a temporary home.
 */
#include "InteropKit/FennexProductIndex.h"

#include "TempHome.h"

#include "LocalizationKit/Bundle.h"
#include "PlatformKit/FileSystem.h"
#include "PlatformKit/PropertyList.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

using namespace InteropKit;
using TestSupport::TempHome;
using TestSupport::writeTestFile;

namespace {

// Compares plain bytes, so the scan order, and with it the winner between two folders claiming one
// product, doesn't depend on language settings.
const FennexProductIndex::NameOrder byteOrder = [](std::string_view a, std::string_view b) { return a.compare(b); };

// Replaces a file that is already there, which lets a test spoil one part of an application that
// writeApp has just made valid.
void writeProductFile(const std::string& folder, const std::string& contents)
{
    writeTestFile(folder + "/varn-product.json", contents);
}

// Product 7 gives {"name":"x","binding":{"product_id":7}}. The name is the same for every
// application, so only the number and the plist tell them apart.
void writeApp(const std::string& appsRoot, const std::string& name, long long productId, const std::string& bundleID)
{
    const std::string folder = appsRoot + "/" + name;
    writeProductFile(folder, R"({"name":"x","binding":{"product_id":)" + std::to_string(productId) + "}}");
    PlatformKit::createDirectories(folder + "/Packaging");
    PlatformKit::writePropertyList(folder + "/Packaging/Info.plist", {{"CFBundleIdentifier", bundleID}});
}

}  // namespace

TEST(FennexProductIndexTest, ScanPrefersTheLastTarkoFolderElseTheFirst)
{
    struct Case {
        std::vector<std::string> folders;  // each claims product 7 with bundle id "id.<folder>"
        std::string winner;
    };
    // Going through a-tarko, b, c-tarko: the first claims the product, b can't replace it, and
    // c-tarko does. Without such a suffix the first claimant stays. The viewer-ios folder sorts
    // before zeta but doesn't take part, so zeta wins.
    const Case cases[] = {
        {{"alpha", "beta-tarko"}, "beta-tarko"},
        {{"alpha-tarko", "beta"}, "alpha-tarko"},
        {{"alpha", "beta"}, "alpha"},
        {{"a-tarko", "b", "c-tarko"}, "c-tarko"},
        {{"viewer-ios", "zeta"}, "zeta"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.winner);
        // A new home for each row keeps folders from earlier rows out of the scan.
        const TempHome home;
        const std::string apps = home.file("apps");
        for (const std::string& folder : c.folders) {
            writeApp(apps, folder, 7, "id." + folder);
        }
        EXPECT_EQ(FennexProductIndex::load(apps, byteOrder), (FennexProductIndex::Index{{7, "id." + c.winner}}));
    }
}

TEST(FennexProductIndexTest, ScanSkipsApplicationsItCannotRead)
{
    const TempHome home;
    const std::string apps = home.file("apps");
    writeApp(apps, "good", 1, "org.sample.good");
    // Its files are valid, so only the folder name can be the reason it is left out.
    writeApp(apps, "viewer-ios", 2, "org.sample.viewer");
    writeApp(apps, "empty-id", 3, "");
    writeApp(apps, "string-id", 4, "org.sample.string");
    // From here on, each application starts out valid and has one file overwritten, so each shows
    // a single reason to be skipped. Here the number is a string, which is not converted.
    writeProductFile(apps + "/string-id", R"({"binding":{"product_id":"4"}})");
    writeApp(apps, "no-id", 5, "x");
    PlatformKit::writePropertyList(apps + "/no-id/Packaging/Info.plist", {{"CFBundleName", "No"}});
    writeApp(apps, "bad-plist", 6, "x");
    writeTestFile(apps + "/bad-plist/Packaging/Info.plist", "not a plist");
    writeApp(apps, "no-binding", 8, "x");
    // The number is present but sits outside "binding", so it doesn't count.
    writeProductFile(apps + "/no-binding", R"({"product_id":8})");
    writeTestFile(apps + "/README.md", "a file, not an app");

    EXPECT_EQ(FennexProductIndex::load(apps, byteOrder), (FennexProductIndex::Index{{1, "org.sample.good"}}));
    // An apps folder that doesn't exist gives an empty index, not an error.
    EXPECT_TRUE(FennexProductIndex::load(home.file("missing"), byteOrder).empty());
}

TEST(FennexProductIndexTest, FileRoundTripsInProductOrderAndReadsStrictly)
{
    const std::string written = FennexProductIndex::jsonData({{10, "b.ten"}, {2, "a.two"}});
    // Entries are in numeric order: sorted as text, 10 would come before 2. Within an entry
    // productId stays ahead of bundleID, so the keys are not sorted alphabetically.
    EXPECT_EQ(written, R"([{"productId":2,"bundleID":"a.two"},{"productId":10,"bundleID":"b.ten"}])");
    EXPECT_EQ(FennexProductIndex::map(written), (FennexProductIndex::Index{{2, "a.two"}, {10, "b.ten"}}));
    EXPECT_EQ(FennexProductIndex::jsonData({}), "[]");

    struct Case {
        std::string json;
        FennexProductIndex::Index index;
    };
    // An entry with an empty identifier is dropped. For a repeated product the last entry wins,
    // unlike the scan, where an ordinary first claimant stays. Unknown keys are ignored.
    const Case readable[] = {
        {R"([{"productId":1,"bundleID":""}])", {}},
        {R"([{"productId":1,"bundleID":"first"},{"productId":1,"bundleID":"second","extra":true}])",
         {{1, "second"}}},
    };
    for (const Case& c : readable) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(FennexProductIndex::map(c.json), c.index);
    }
    // One bad entry rejects the whole text, even after a good one, so a caller never gets a
    // partial index.
    for (const char* unreadable : {R"([{"productId":1,"bundleID":"a"},{"productId":"2","bundleID":"b"}])",
                                   R"([{"productId":1}])", R"({"productId":1,"bundleID":"a"})", "[", ""}) {
        SCOPED_TRACE(unreadable);
        EXPECT_ANY_THROW((void)FennexProductIndex::map(unreadable));
    }
}

TEST(FennexProductIndexTest, FindsTheEnclosingBundleWithinSevenParents)
{
    struct Case {
        std::string executable;
        std::optional<std::string> bundle;
    };
    // The path itself is tested before its parents, so a path ending in .app answers itself. In
    // the row marked seventh, the folders 6 down to 1 are parents one to six and the bundle is the
    // seventh; one more folder puts it out of reach. The extension must be exactly .app, so .apps
    // doesn't match.
    const Case cases[] = {
        {"/Applications/Dorvale.app/Contents/Helpers/dorvale", "/Applications/Dorvale.app"},
        {"/Applications/Dorvale.app/Contents/MacOS/Dorvale", "/Applications/Dorvale.app"},
        {"/x/Dorvale.app", "/x/Dorvale.app"},
        {"/x/Dorvale.app/1/2/3/4/5/6/tool", "/x/Dorvale.app"},   // seventh parent
        {"/x/Dorvale.app/1/2/3/4/5/6/7/tool", std::nullopt},     // eighth parent
        {"/usr/local/bin/dorvale", std::nullopt},
        {"dorvale", std::nullopt},
        {"/x/Dorvale.apps/tool", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.executable);
        EXPECT_EQ(FennexProductIndex::enclosingAppBundle(c.executable), c.bundle);
    }
}

TEST(FennexProductIndexTest, EmbedWritesTheScanIntoTheBundleOnlyWhenItFindsSomething)
{
    const TempHome home;
    const std::string apps = home.file("apps");
    const std::string bundle = home.file("Dorvale.app");
    const std::string indexFile = FennexProductIndex::resourceURL(bundle);
    EXPECT_EQ(indexFile, bundle + "/Contents/Resources/product-bundle-index.json");

    writeTestFile(indexFile, "old index");
    // The apps folder doesn't exist yet, so the scan finds nothing and the file already in the
    // bundle must survive. An empty scan therefore never clears an older index.
    EXPECT_EQ(FennexProductIndex::embed(bundle, apps, byteOrder), 0U);
    EXPECT_EQ(PlatformKit::readFile(indexFile), "old index");
    // The file holds text that isn't JSON, which would make map throw; loading from a bundle
    // answers an empty index instead.
    EXPECT_TRUE(FennexProductIndex::loadFromAppBundle(bundle).empty());

    writeApp(apps, "viewer", 12, "org.sample.viewer");
    writeApp(apps, "editor", 3, "org.sample.editor");
    // Returns the number of entries written, and this time the old file is replaced.
    EXPECT_EQ(FennexProductIndex::embed(bundle, apps, byteOrder), 2U);
    const FennexProductIndex::Index expected{{3, "org.sample.editor"}, {12, "org.sample.viewer"}};
    EXPECT_EQ(FennexProductIndex::loadFromAppBundle(bundle), expected);

    // The same file found as a bundle resource; a bundle without it reads as empty.
    const auto opened = LocalizationKit::Bundle::open(bundle);
    // Stops the test here if the bundle didn't open, since the next check dereferences it.
    ASSERT_TRUE(opened);
    EXPECT_EQ(FennexProductIndex::loadBundled(*opened), expected);
    // The apps folder opens as a bundle but holds no index file, which reads as empty.
    EXPECT_TRUE(FennexProductIndex::loadBundled(*LocalizationKit::Bundle::open(apps)).empty());
    EXPECT_TRUE(FennexProductIndex::loadFromAppBundle(home.file("Other.app")).empty());
}
