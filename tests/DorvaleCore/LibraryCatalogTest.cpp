/*
 * Checks how the catalog builds its list of apps from monorepo folders and installed bundles, and
 * how it looks one up by id. The fixture gives each test an empty temporary home with a monorepo
 * path and one applications folder, and the tests write just the files they need before calling
 * `discover`. The static helpers for versions, names, product ids and readme lines are tested
 * directly.
 */
#include "DorvaleCore/LibraryCatalog.h"

#include "FleetFixture.h"
#include "PermissionBitsObeyed.h"
#include "TempHome.h"

#include "PlatformKit/UserDefaults.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <ctime>
#include <filesystem>

using namespace DorvaleCore;
using FleetFixture::writeApp;
using FleetFixture::writeBundle;

namespace {

// Members are initialized in the order they are declared, so `home` has to stay first: both paths
// are made from it.
struct CatalogFixture : ::testing::Test {
    TestSupport::TempHome home;
    std::string root = home.file("mono");
    std::string applications = home.file("Applications");

    // The last argument is a lookup that finds nothing. Passing `std::nullopt` therefore leaves
    // the catalog without a root, whatever the machine running the test has.
    [[nodiscard]] LibraryCatalog catalog(std::optional<std::string> forced) const
    {
        return LibraryCatalog(std::move(forced), std::vector<std::string>{applications},
                              [] { return std::optional<std::string>(); });
    }
    [[nodiscard]] LibraryCatalog catalog() const { return catalog(root); }
};

// Keeps the order of the list, so comparing ids also checks the sorting.
std::vector<std::string> ids(const std::vector<VarnLibraryApp>& apps)
{
    std::vector<std::string> found;
    for (const auto& app : apps) {
        found.push_back(app.id);
    }
    return found;
}

TEST(LibraryCatalogTest, CompareSemanticReadsOnlyIntegerPieces)
{
    // Pieces between dots that are not integers are dropped, and missing ones count as 0. "2.0b1"
    // keeps only 2 and so equals "2.0", while "1.2-beta" keeps only 1 and is below "1.2". "beta"
    // keeps nothing, and the empty piece in "1..3" vanishes.
    const struct {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        {"1.10", "1.9", 1}, {"1.9", "1.10", -1}, {"1.2", "1.2.0", 0}, {"2.0b1", "2.0", 0},
        {"1.2-beta", "1.2", -1}, {"beta", "1", -1}, {"1..3", "1.3", 0}, {"", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(LibraryCatalog::compareSemantic(c.a, c.b), c.expected);
    }
}

TEST(LibraryCatalogTest, PrettifyMakesDisplayNamesFromFolderNames)
{
    // The "-tarko" ending goes first, even when it is doubled, and the words between hyphens get a
    // capital. A double hyphen leaves no extra space, and a name made only of the ending becomes
    // empty.
    const std::pair<const char*, const char*> cases[] = {
        {"pendrel-tarko", "Pendrel"}, {"alpha--beta-tarko", "Alpha Beta"}, {"-tarko", ""},
        {"viewer-ios", "Viewer Ios"}, {"x-tarko-tarko", "X"},
    };
    for (const auto& [folder, expected] : cases) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(LibraryCatalog::prettify(folder), expected);
    }
}

TEST_F(CatalogFixture, DiscoverListsManifestFoldersInPlainTextOrder)
{
    writeApp(root, "alpha");
    writeApp(root, "Beta", {{"CFBundleDisplayName", "Pendrel"}, {"CFBundleName", "Pendrel"}, {"CFBundleExecutable", ""}});
    // This folder has a property list but is missing from the expected ids: such a list alone does
    // not make a folder an app.
    TestSupport::writeTestFile(root + "/apps/tools/Packaging/Info.plist", FleetFixture::plist({}));
    TestSupport::writeTestFile(root + "/apps/NOTES.txt", "not an app\n");

    const auto apps = catalog().discover();
    // Capital B sorts before small a in plain text order. An ASSERT, because the lines below index
    // both entries.
    ASSERT_EQ(ids(apps), (std::vector<std::string>{"Beta", "alpha"}));
    EXPECT_EQ(apps[0].bundleNames, std::vector<std::string>{"Pendrel"}) << "duplicates and empty names dropped";
    EXPECT_EQ(apps[0].displayName, "Pendrel");
    EXPECT_EQ(apps[1].displayName, "Alpha") << "no property list: the folder name prettified";
    EXPECT_EQ(apps[1].bundleNames, std::vector<std::string>{"Alpha"});
    for (const auto& app : apps) {
        EXPECT_TRUE(app.installable && app.entitled);
        EXPECT_EQ(app.sourceDirectory, root + "/apps/" + app.id);
    }
}

TEST_F(CatalogFixture, AnAppsFolderThatCannotBeListedIsNamedOnStandardError)
{
    // Fixes the language, since the message is compared word for word.
    PlatformKit::UserDefaults(PlatformKit::UserDefaults::standardDomain).set("app.language", "en");
    // A plain file in the folder's place makes the listing fail with "Not a directory".
    TestSupport::writeTestFile(root + "/apps", "a file where the apps folder should be");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(catalog().discover().empty());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Cannot list the apps folder " + root + "/apps: Not a directory\n");

    // A folder without read permission, with an application that could be reached by path.
    std::filesystem::remove(root + "/apps");
    writeApp(root, "pendrel-tarko");
    // 0311 gives the owner write and search but not read permission: files below can be opened by
    // path, yet the folder's names cannot be listed.
    ASSERT_EQ(::chmod((root + "/apps").c_str(), 0311), 0);
    std::vector<VarnLibraryApp> apps;
    {
        // Lives only for this block, which holds the one call that has to meet the restricted
        // folder.
        const TestSupport::PermissionBitsObeyed obeyed;
        testing::internal::CaptureStderr();
        apps = catalog().discover();
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "Cannot list the apps folder " + root + "/apps: Permission denied\n");
    }
    // Restored before the checks, so that a failed expectation cannot leave the folder unreadable
    // for the last listing.
    ASSERT_EQ(::chmod((root + "/apps").c_str(), 0755), 0);
    EXPECT_TRUE(apps.empty()) << "no installed-only rows either";
    EXPECT_EQ(ids(catalog().discover()), std::vector<std::string>{"pendrel-tarko"});
}

TEST_F(CatalogFixture, VersionAndFreshnessFlagsComeFromInstalledBundles)
{
    // 100,000 seconds is almost 28 hours ahead, so no source file written by the test can be newer
    // than this build.
    const std::string future = std::to_string(std::time(nullptr) + 100000);
    writeApp(root, "pendrel-tarko", {{"CFBundleName", "Pendrel"}, {"CFBundleShortVersionString", "1.3"},
                                     {"CFBundleIdentifier", "net.example.pendrel"}});
    // Behind in version, 1.2 against 1.3, but with a build time later than the source: only the
    // version flag may be set.
    writeBundle(applications, "Pendrel", {{"CFBundleShortVersionString", "1.2"}, {"CFBundleVersion", future}});
    writeApp(root, "brisolt-tarko", {{"CFBundleName", "Brisolt"}, {"CFBundleShortVersionString", "1.0"}});
    // The opposite case: equal versions, but a build time long before the source files, so only
    // the stale flag may be set.
    writeBundle(applications, "Brisolt", {{"CFBundleShortVersionString", "1.0"}, {"CFBundleVersion", "1000000000"}});
    // Has no installed bundle, so neither flag applies although the source has a version.
    writeApp(root, "corvin-tarko", {{"CFBundleName", "Corvin"}, {"CFBundleShortVersionString", "2.0"}});

    const auto apps = catalog().discover();
    ASSERT_EQ(ids(apps), (std::vector<std::string>{"brisolt-tarko", "corvin-tarko", "pendrel-tarko"}));
    // Rows follow the sorted ids: brisolt, corvin, pendrel. An update is available as soon as one
    // of the two flags is set.
    const struct {
        bool installed, versionUpdate, sourceStale, updateAvailable;
    } expected[] = {{true, false, true, true}, {false, false, false, false}, {true, true, false, true}};
    for (std::size_t i = 0; i < apps.size(); ++i) {
        SCOPED_TRACE(apps[i].id);
        EXPECT_EQ(apps[i].installed, expected[i].installed);
        EXPECT_EQ(apps[i].versionUpdate, expected[i].versionUpdate);
        EXPECT_EQ(apps[i].sourceStale, expected[i].sourceStale);
        EXPECT_EQ(apps[i].updateAvailable, expected[i].updateAvailable);
    }
    EXPECT_EQ(apps[2].installPath, applications + "/Pendrel.app");
    EXPECT_EQ(apps[2].installedVersion, "1.2");
    EXPECT_EQ(apps[2].version, "1.3");
    EXPECT_EQ(apps[2].bundleIdentifier, "net.example.pendrel");
}

TEST_F(CatalogFixture, ProductIdIsReadOnlyAsAnInteger)
{
    // Only an integer directly under "binding" in a root object counts. A number in quotes, a
    // fraction, a wrong level or text that does not parse gives no value and no exception.
    const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
        {R"({"binding":{"product_id":42}})", 42},
        {R"({"binding":{"product_id":"42"}})", std::nullopt},
        {R"({"binding":{"product_id":4.5}})", std::nullopt},
        {R"({"product_id":42})", std::nullopt},
        {R"({"binding":[42]})", std::nullopt},
        {R"([{"binding":{"product_id":42}}])", std::nullopt},
        {"{not json", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        TestSupport::writeTestFile(root + "/varn-product.json", text);
        EXPECT_EQ(LibraryCatalog::readProductId(root), expected);
    }
    EXPECT_EQ(LibraryCatalog::readProductId(root + "/missing"), std::nullopt);
}

TEST_F(CatalogFixture, ReadmeGivesItsFirstPlainLine)
{
    const std::string korean = "가";  // three bytes
    std::string koreanCut = "# 제목\n";
    // The title line takes 9 bytes and the loop adds three at a time, so it stops at 9 + 680 * 3 =
    // 2049. A cut at 2,048 bytes then leaves two of the last character's three bytes.
    while (koreanCut.size() < 2047) {
        koreanCut += korean;
    }
    // Headings and blank lines are passed over and the first other line is trimmed. 130 characters
    // are cut to 120, and one invalid byte empties the result. In the lone CR row the whole text
    // is a single heading line, so nothing is left to show.
    const std::pair<std::string, std::string> cases[] = {
        {"# Title\n\n  \tA tool \t\nmore\n", "A tool"},
        {"# One\n## Two\n", ""},
        {"# Title\r\nA tool\r\n", "A tool"},  // CRLF line ends are line ends
        {"# Title\rA tool\n", ""},            // a lone CR stays in its line
        {"# Title\n" + std::string(130, 'x') + "\n", std::string(120, 'x')},
        {"Bad \xff byte\n", ""},
        {"", ""},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text.substr(0, 40));
        TestSupport::writeTestFile(root + "/README.md", text);
        EXPECT_EQ(LibraryCatalog::readmeOneLine(root), expected);
    }

    // A character cut at 2,048 bytes is dropped, the rest of the line stays.
    TestSupport::writeTestFile(root + "/README.md", koreanCut + "\n");
    const std::string summary = LibraryCatalog::readmeOneLine(root);
    EXPECT_FALSE(summary.empty());
    // The first three bytes must be one whole character: dropping the broken end may not harm the
    // start of the line.
    EXPECT_EQ(summary.substr(0, 3), korean);
    EXPECT_EQ(LibraryCatalog::readmeOneLine(root + "/missing"), "");
}

TEST_F(CatalogFixture, WithoutRootTheThreeFixedRowsMatchInstalledBundles)
{
    // The bundle sits one folder below the applications folder and must be found there too.
    writeBundle(applications + "/Tools", "pendrel", {});
    const auto apps = catalog(std::nullopt).discover();
    // The rows come in a fixed order, not sorted: sorting would put brisolt first.
    ASSERT_EQ(ids(apps), (std::vector<std::string>{"dorvale-tarko", "pendrel-tarko", "brisolt-tarko"}));
    for (const auto& app : apps) {
        SCOPED_TRACE(app.id);
        // Nothing can be installed or updated without a source, even for the app that is
        // installed.
        EXPECT_FALSE(app.installable || app.entitled || app.updateAvailable);
        EXPECT_EQ(app.summary, "catalog offline");
        EXPECT_EQ(app.bundleNames, std::vector<std::string>{app.displayName});
        EXPECT_EQ(app.installed, app.id == "pendrel-tarko");
    }
    EXPECT_EQ(apps[1].installPath, applications + "/Tools/pendrel.app");
    // The id is trimmed and then matches the display name with case. Without a root the
    // small-letter "brisolt" finds nothing, whereas with one it reaches the folder
    // "brisolt-tarko".
    EXPECT_EQ(catalog(std::nullopt).discover(" Brisolt ")->id, "brisolt-tarko");
    EXPECT_EQ(catalog(std::nullopt).discover("brisolt"), std::nullopt);
}

TEST_F(CatalogFixture, DiscoverByIdTriesFolderNamesBeforeDisplayNames)
{
    // The names are crossed on purpose: this folder displays as "Brisolt" while a folder
    // "brisolt-tarko" exists as well, so each lookup shows which rule won.
    writeApp(root, "pendrel-tarko", {{"CFBundleDisplayName", "Brisolt"}});
    writeApp(root, "brisolt-tarko", {{"CFBundleName", "Other"}});
    writeApp(root, "gamma", {{"CFBundleDisplayName", "pendrel"}});
    writeApp(root, "zeta", {{"CFBundleDisplayName", "Zeta Viewer"}});
    const LibraryCatalog fleet = catalog();

    // A folder match is tried first, also with "-tarko" appended, and the display name only after
    // that. Blanks alone trim to an empty id, which matches nothing.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {" pendrel \n", "pendrel-tarko"},  // trimmed, then "-tarko" appended
        {"pendrel", "pendrel-tarko"},      // a folder beats gamma's display name "pendrel"
        {"Brisolt", "pendrel-tarko"},      // no folder of that name: the display name
        {"brisolt", "brisolt-tarko"},
        {"Zeta Viewer", "zeta"},
        {"zeta viewer", std::nullopt},     // display names match case-sensitively
        {"   ", std::nullopt},
    };
    for (const auto& [id, expected] : cases) {
        SCOPED_TRACE(id);
        const auto found = fleet.discover(id);
        // Reduced to the id, so that a lookup without a result can be compared in the same way as
        // a found one.
        EXPECT_EQ(found ? std::optional<std::string>(found->id) : std::nullopt, expected);
    }
}

}  // namespace
