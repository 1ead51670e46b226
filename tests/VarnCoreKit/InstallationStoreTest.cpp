/*
 * Exercises the installation store as a list that lives both in memory and in one JSON file, and
 * has to agree between the two. Tests build records and catalogue items with the two helpers,
 * change the store, and compare store.all() with what onDisk() reads back. Further cases make
 * writing fail, let two stores share the file, or start from content that cannot be decoded, and
 * check which records survive. The others cover what is derived from records: the status against a
 * catalogue digest, the path to launch, and the groups by product.
 */
#include "VarnCoreKit/InstallationStore.h"

#include "VarnCoreKit/DownloadError.h"
#include "VarnCoreKit/InstalledAppGroup.h"
#include "VarnCoreKit/InstalledProduct.h"
#include "VarnCoreKit/JSONStores.h"

#include "FixtureFolders.h"
#include "TempHome.h"

#include "PlatformKit/FileSystem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <thread>

using namespace VarnCoreKit;
namespace fs = std::filesystem;

namespace {

// The slug follows from the product number, so 7 gives "7-tool". The fixed default time makes two
// calls with the same arguments equal, which lets tests rebuild the records they expect.
Installation installation(const std::string& folder, std::int64_t product, std::optional<std::string> digest,
                          double installedAt = 1740816930, std::string name = "Tool")
{
    return Installation{
        .folderId = folder,
        .productId = product,
        .slug = std::to_string(product) + "-tool",
        .name = std::move(name),
        .bundleSha256 = std::move(digest),
        .installedAt = PlatformKit::fromUnixSeconds(installedAt),
        .sizeBytes = 100,
    };
}

// withBundle tells apart two items that both lack a digest: one whose bundle has none, and one
// with no bundle at all, for which the digest argument is ignored.
LibraryItem item(std::int64_t product, std::optional<std::string> digest, bool withBundle = true)
{
    LibraryItem result;
    result.product.id = product;
    result.product.name = "Tool";
    if (withBundle) {
        result.bundle = BundleRef{.available = true, .sha256 = std::move(digest)};
    }
    return result;
}

class InstallationStoreTest : public ::testing::Test {
protected:
    TestSupport::TempHome home;
    std::string file = home.file("Library/Application Support/Varn/installations.json");

    // Goes past the store's memory to the file. A missing file also reads as empty, so tests that
    // care about its existence ask fs::exists.
    [[nodiscard]] std::vector<Installation> onDisk() const
    {
        return JSONStores::load<std::vector<Installation>>(file).value_or(std::vector<Installation>{});
    }
};

// A record is identified by folder and product together. The fourth call therefore replaces
// (folderA, 1) and puts it last, while (folderB, 1) stays as it was.
TEST_F(InstallationStoreTest, RecordReplacesAndMovesToEnd)
{
    InstallationStore store(file);
    store.record(installation(folderA, 1, "aa"));
    store.record(installation(folderA, 2, std::nullopt));
    store.record(installation(folderB, 1, "aa"));
    store.record(installation(folderA, 1, "bb"));

    const std::vector<Installation> expected = {installation(folderA, 2, std::nullopt), installation(folderB, 1, "aa"),
                                                installation(folderA, 1, "bb")};
    EXPECT_EQ(store.all(), expected);
    EXPECT_EQ(onDisk(), expected);
    EXPECT_EQ(InstallationStore(file).all(), expected);
    EXPECT_EQ(PlatformKit::readFile(file)->find("bundleSha256\" : null"), std::string::npos);
    EXPECT_EQ(installation(folderA, 42, std::nullopt).id(), std::string(folderA) + ":42");

    EXPECT_EQ(store.installation(folderB, 1), installation(folderB, 1, "aa"));
    EXPECT_EQ(store.installation(folderB, 2), std::nullopt);
    EXPECT_EQ(store.installations(std::string(folderA)).size(), 2u);
    EXPECT_EQ(store.installCount(1, std::nullopt), 2u);
    EXPECT_EQ(store.installCount(1, std::set<std::string>{folderB}), 1u);
}

// Status compares the recorded digest with the catalogue's, ignoring letter case. Without a
// catalogue digest there is nothing to compare, so an installed copy counts as current; a record
// without a digest counts as outdated once the catalogue has one.
TEST_F(InstallationStoreTest, StatusRules)
{
    InstallationStore store(file);
    store.record(installation(folderA, 1, "abc123"));
    store.record(installation(folderB, 1, "old999"));
    store.record(installation(folderA, 2, std::nullopt));
    store.record(installation(folderA, 3, "ABC123"));

    using enum LibraryStatus;
    const std::set<std::string> onlyA{folderA};
    // An empty set is a filter that lets no folder through, unlike std::nullopt, which does not
    // filter.
    const std::set<std::string> none;
    struct Case {
        std::string name;
        LibraryItem item;
        FolderFilter filter;
        LibraryStatus aggregate;
    };
    // Product 1 is current in folderA (abc123) and outdated in folderB (old999). Without a filter
    // the outdated copy decides and gives updateAvailable; with onlyA it is out of sight, and the
    // result is installed.
    const std::vector<Case> cases = {
        {"nothing recorded", item(9, "abc123"), std::nullopt, notInstalled},
        {"nothing recorded, no bundle", item(9, std::nullopt, false), std::nullopt, notInstalled},
        {"one outdated copy anywhere", item(1, "abc123"), std::nullopt, updateAvailable},
        {"only the current copy counts", item(1, "abc123"), onlyA, installed},
        {"empty filter matches nothing", item(1, "abc123"), none, notInstalled},
        {"no catalogue digest", item(1, std::nullopt), std::nullopt, installed},
        {"no bundle", item(1, std::nullopt, false), std::nullopt, installed},
        {"record without digest", item(2, "abc123"), std::nullopt, updateAvailable},
        {"digest in other letter case", item(3, "abc123"), std::nullopt, installed},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(store.aggregateStatus(testCase.item, testCase.filter), testCase.aggregate);
    }

    EXPECT_EQ(store.status(item(1, "abc123"), folderA), installed);
    EXPECT_EQ(store.status(item(1, "ABC123"), folderA), installed);
    EXPECT_EQ(store.status(item(1, "abc123"), folderB), updateAvailable);
    EXPECT_EQ(store.status(item(2, "abc123"), folderB), notInstalled) << "another folder holds it";
    EXPECT_EQ(store.status(item(2, "abc123"), folderA), updateAvailable);
    EXPECT_EQ(store.status(item(2, std::nullopt), folderA), installed);

    EXPECT_EQ(store.outdatedInstallations(item(1, "ABC123")), std::vector<Installation>{installation(folderB, 1, "old999")});
    EXPECT_TRUE(store.outdatedInstallations(item(1, "abc123"), onlyA).empty());
    EXPECT_TRUE(store.outdatedInstallations(item(1, std::nullopt)).empty());
}

TEST_F(InstallationStoreTest, RemovalsRewriteTheFile)
{
    InstallationStore store(file);
    store.record(installation(folderA, 1, "a"));
    store.record(installation(folderB, 1, "a"));
    store.record(installation(folderA, 2, "a"));

    // With the file gone, its return with three records shows that the store writes its list from
    // memory, although the removal of product 7 matches none of them.
    fs::remove(file);
    store.remove(folderB, 7);
    EXPECT_EQ(onDisk().size(), 3u) << "written also when nothing matched";

    store.remove(folderB, 1);
    store.removeAll(folderA);
    EXPECT_TRUE(store.all().empty());
    EXPECT_TRUE(onDisk().empty());
}

// Legacy entries carry neither folder nor slug: the migrated records take the folder from the
// argument and the slug from the product id, so 5 becomes "5" and not "5-tool".
TEST_F(InstallationStoreTest, LegacyLedgerMigratesOnce)
{
    const std::string ledger = home.file("Library/Application Support/Varn/ledger.json");
    const std::vector<InstalledProduct> legacy = {
        {5, "Five", "d5", PlatformKit::fromUnixSeconds(1000), 50},
        {6, "Six", std::nullopt, PlatformKit::fromUnixSeconds(2000), 60},
    };
    JSONStores::persist(ledger, PlatformKit::encodeJsonArray(legacy));
    const Folder folder{.id = folderA, .name = "Varn Apps", .path = home.file("Applications/Varn")};

    InstallationStore store(file);
    store.migrateLegacyLedger(ledger, folder);
    const std::vector<Installation> expected = {
        {folderA, 5, "5", "Five", "d5", PlatformKit::fromUnixSeconds(1000), 50},
        {folderA, 6, "6", "Six", std::nullopt, PlatformKit::fromUnixSeconds(2000), 60},
    };
    EXPECT_EQ(store.all(), expected);
    EXPECT_EQ(onDisk(), expected);
    EXPECT_TRUE(fs::exists(ledger)) << "the ledger stays";

    store.migrateLegacyLedger(ledger, folder);
    EXPECT_EQ(onDisk().size(), 2u) << "once the file exists, never again";

    // An empty list is not the same as no file: it can mean that everything was uninstalled, and
    // migrating again would bring those records back.
    TestSupport::writeTestFile(file, "[]");
    InstallationStore emptyButPresent(file);
    emptyButPresent.migrateLegacyLedger(ledger, folder);
    EXPECT_TRUE(onDisk().empty());

    fs::remove(file);
    // Without a ledger no file may appear, since the existence of the file is what stops a later
    // migration.
    InstallationStore noLedger(file);
    noLedger.migrateLegacyLedger(home.file("missing.json"), folder);
    EXPECT_FALSE(fs::exists(file));
}

// If a save throws, the store's memory must be as it was before the call; otherwise the next
// successful save would carry the failed change into the file.
TEST_F(InstallationStoreTest, WriteFailureLeavesMemoryAsTheFile)
{
    const std::string support = fs::path(file).parent_path().string();
    const std::string ledger = home.file("ledger.json");
    JSONStores::persist(ledger, PlatformKit::encodeJsonArray(
                                    std::vector<InstalledProduct>{{5, "Five", "d5", PlatformKit::fromUnixSeconds(1000), 50}}));
    const Folder folder{.id = folderB, .name = "Varn Apps", .path = home.file("Applications/Varn")};

    struct Blocker {
        std::string name;
        std::function<void()> make;
    };
    const std::vector<Blocker> blockers = {
        {"support folder is a plain file",
         [&] {
             fs::remove_all(support);
             TestSupport::writeTestFile(support, "blocker");
         }},
        {"file is a folder",
         [&] {
             fs::remove_all(support);
             fs::create_directories(file + "/inside");
         }},
    };
    for (const Blocker& blocker : blockers) {
        SCOPED_TRACE(blocker.name);
        fs::remove_all(support);
        fs::remove(support);
        InstallationStore store(file);
        store.record(installation(folderA, 1, "a"));
        store.record(installation(folderA, 2, "a"));
        const std::vector<Installation> kept = store.all();
        blocker.make();

        EXPECT_THROW(store.record(installation(folderA, 3, "a")), PlatformKit::FileError);
        EXPECT_THROW(store.record(installation(folderA, 1, "changed")), PlatformKit::FileError);
        EXPECT_THROW(store.remove(folderA, 1), PlatformKit::FileError);
        EXPECT_THROW(store.removeAll(folderA), PlatformKit::FileError);
        EXPECT_EQ(store.all(), kept) << "no change is kept that the file does not hold";
        EXPECT_EQ(store.installation(folderA, 3), std::nullopt);

        if (blocker.name == "file is a folder") {
            continue;  // the migration sees a file and rightly does nothing
        }
        // A separate, empty store is used so that a record left by the failed migration could not
        // hide among the earlier ones.
        InstallationStore fresh(file);
        EXPECT_THROW(fresh.migrateLegacyLedger(ledger, folder), PlatformKit::FileError);
        EXPECT_TRUE(fresh.all().empty()) << "nothing migrated that was not written";
    }

    // Once the file can be written again, the failed changes do not come back with it.
    fs::remove_all(support);
    InstallationStore store(file);
    store.record(installation(folderA, 1, "a"));
    fs::remove_all(support);
    TestSupport::writeTestFile(support, "blocker");
    EXPECT_THROW(store.record(installation(folderA, 3, "a")), PlatformKit::FileError);
    fs::remove(support);
    // Record 1 was in the deleted file and returns from memory, whereas record 3 was refused with
    // its save. This save therefore holds 1 and 4.
    store.record(installation(folderA, 4, "a"));
    const std::vector<Installation> expected = {installation(folderA, 1, "a"), installation(folderA, 4, "a")};
    EXPECT_EQ(onDisk(), expected);
    EXPECT_EQ(store.all(), expected);
}

TEST_F(InstallationStoreTest, LaunchTarget)
{
    // The trailing slash must not be doubled when the slug is joined on: "Apps/" and "7-tool" give
    // "Apps/7-tool".
    const Folder folder{.id = folderA, .name = "Apps", .path = home.file("Apps/")};
    Installation record = installation(folderA, 7, std::nullopt);
    const std::string directory = home.file("Apps/7-tool");
    const InstallationStore store(file);

    struct Case {
        std::vector<std::string> entries;
        std::string expected;
    };
    // By plain character codes ".z.app" would come before "B.app", "B.app" before "a.app", and
    // "Tool 10" before "Tool 9". The expected results need letter case ignored, numbers compared
    // by value, and the hidden entry kept from winning. Where no name ends in lower-case ".app",
    // the install directory itself is the target.
    const std::vector<Case> cases = {
        {{"B.app/x", "a.app/x", "notes.txt", ".z.app/x"}, directory + "/a.app"},
        {{"Tool 10.app/x", "Tool 9.app/x"}, directory + "/Tool 9.app"},
        {{"Tool.APP/x", "readme"}, directory},
        {{"only.txt"}, directory},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.expected);
        fs::remove_all(directory);
        for (const std::string& entry : testCase.entries) {
            TestSupport::writeTestFile(directory + "/" + entry, "");
        }
        EXPECT_EQ(record.installDirectory(folder), directory);
        EXPECT_EQ(store.launchURL(record, folder), testCase.expected);
    }

    // A directory that cannot be listed is no error for the caller: its path is still returned,
    // with a warning on stderr.
    fs::remove_all(directory);
    testing::internal::CaptureStderr();
    EXPECT_EQ(store.launchURL(record, folder), directory);
    EXPECT_TRUE(testing::internal::GetCapturedStderr().starts_with("warning: install directory listing failed: "));
}

// The slug becomes a directory name below the folder and later the target of a removal, so one
// that could lead elsewhere is refused both on recording and when a path is built.
TEST_F(InstallationStoreTest, SlugMustBeOneSafeComponent)
{
    const Folder folder{.id = folderA, .name = "Apps", .path = home.file("Apps")};
    InstallationStore store(file);
    // The length 3 keeps the NUL byte in the last slug; built from the literal alone, the string
    // would end there and be a harmless "a".
    for (const std::string& slug : std::vector<std::string>{"", ".", "..", "../escape", "a/b", "/abs", std::string("a\0b", 3)}) {
        SCOPED_TRACE(slug);
        Installation record = installation(folderA, 1, std::nullopt);
        record.slug = slug;
        EXPECT_THROW((void)record.installDirectory(folder), DownloadError);
        EXPECT_THROW((void)store.launchURL(record, folder), DownloadError);
        EXPECT_THROW(store.record(record), DownloadError);
    }
    EXPECT_FALSE(fs::exists(file)) << "nothing was written";

    // Dots matter when they form the whole name "." or ".."; three dots, dots within a name and a
    // leading dot are accepted.
    for (const std::string slug : {"7-tool", "a..b", "...", ".hidden-ok"}) {
        SCOPED_TRACE(slug);
        Installation record = installation(folderA, 1, std::nullopt);
        record.slug = slug;
        EXPECT_EQ(record.installDirectory(folder), home.file("Apps/" + slug));
    }
}

// Groups are ordered by name, then by product id. Product 1 has "Alpha" from moment 300 and "Old
// alpha" from 100; the newer name counts, so it ties with product 3 and comes first by id.
TEST_F(InstallationStoreTest, GroupsByProductInNameOrder)
{
    const auto groups = InstalledAppGroup::make({
        installation(folderA, 2, std::nullopt, 100, "beta"),
        installation(folderB, 1, std::nullopt, 100, "Old alpha"),
        installation(folderA, 1, std::nullopt, 300, "Alpha"),
        installation(folderB, 3, std::nullopt, 100, "Alpha"),
        installation(folderB, 2, std::nullopt, 100, "beta"),
    });
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].productId, 1);
    EXPECT_EQ(groups[0].name, "Alpha") << "the newest installation names the group";
    EXPECT_EQ(groups[0].installations[0].folderId, folderA);
    EXPECT_EQ(groups[1].productId, 3) << "same name: ascending product id";
    EXPECT_EQ(groups[2].productId, 2);
    EXPECT_EQ(groups[2].copyCount(), 2u);
    EXPECT_EQ(groups[2].totalSizeBytes(), 200);
    EXPECT_EQ(groups[2].installations[0].folderId, folderA) << "equal moments: by folder id";
}

// Each store has its own memory but shares the file. A save must take in what the other store has
// written, or the later writer would erase the earlier one's records.
TEST_F(InstallationStoreTest, TwoProgramsKeepEachOthersRecords)
{
    InstallationStore gui(file);
    InstallationStore cli(file);
    {
        // std::jthread joins on destruction, so the end of this block waits for both loops, and
        // the count after it sees 20 + 20 records.
        std::jthread first([&] {
            for (int i = 0; i < 20; ++i) {
                gui.record(installation(folderA, i, "a"));
            }
        });
        std::jthread second([&] {
            for (int i = 0; i < 20; ++i) {
                cli.record(installation(folderB, i, "b"));
            }
        });
    }
    EXPECT_EQ(onDisk().size(), 40u);
    gui.remove(folderB, 0);
    EXPECT_EQ(onDisk().size(), 39u);
}

TEST_F(InstallationStoreTest, UndecodableFileIsKeptAside)
{
    // Valid JSON of the wrong shape: an object where a list is expected, so it can be parsed but
    // not decoded into records.
    TestSupport::writeTestFile(file, "{\"not\": \"a list\"}");
    testing::internal::CaptureStderr();
    InstallationStore store(file);
    store.record(installation(folderA, 1, "a"));
    (void)testing::internal::GetCapturedStderr();

    int copies = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(file).parent_path())) {
        if (entry.path().filename().string().starts_with("installations.json.corrupt-")) {
            ++copies;
            EXPECT_EQ(PlatformKit::readFile(entry.path().string()), "{\"not\": \"a list\"}");
        }
    }
    // Building the store and then saving it must set the bad content aside once, before the new
    // list takes its place.
    EXPECT_EQ(copies, 1);
    EXPECT_EQ(onDisk().size(), 1u);
}

}  // namespace
