/*
 * Checks the ledger, which keeps one install record per product in memory and in a JSON file. The
 * tests change it through record and remove, then compare what all() returns with what a separate
 * load of the file gives, so the two copies are held to agree, also after a failed write. A
 * further test compares recorded digests with those of catalogue items to get a status. Since the
 * order of all() is not relied on where several records are expected, both sides are sorted by
 * product id first.
 */
#include "VarnCoreKit/Ledger.h"

#include "VarnCoreKit/JSONStores.h"

#include "TempHome.h"

#include "PlatformKit/FileSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace VarnCoreKit;
namespace fs = std::filesystem;

namespace {

// The other fields follow from the id: product(3, "new") is named P3 and has size 30. Keep
// installedAt in whole seconds, or a record read back from the file would differ from this one.
InstalledProduct product(std::int64_t id, std::optional<std::string> digest, double installedAt = 1000)
{
    return InstalledProduct{id, "P" + std::to_string(id), std::move(digest), PlatformKit::fromUnixSeconds(installedAt),
                            id * 10};
}

LibraryItem ledgerItem(std::int64_t id, std::optional<BundleRef> bundle)
{
    LibraryItem result;
    result.product.id = id;
    result.product.name = "P";
    result.bundle = std::move(bundle);
    return result;
}

// Takes a copy, so the ledger's own list is not reordered. The id alone decides the order, which
// is enough while each product occurs once.
std::vector<InstalledProduct> sorted(std::vector<InstalledProduct> records)
{
    std::sort(records.begin(), records.end(),
              [](const InstalledProduct& a, const InstalledProduct& b) { return a.productId < b.productId; });
    return records;
}

class LedgerTest : public ::testing::Test {
protected:
    TestSupport::TempHome home;
    std::string file = home.file("Library/Application Support/Varn/ledger.json");

    // Reads the file afresh, past any Ledger object. A missing or unreadable file counts as an
    // empty list here, so a test that expects records fails on it.
    [[nodiscard]] std::vector<InstalledProduct> onDisk() const
    {
        return sorted(JSONStores::load<std::vector<InstalledProduct>>(file).value_or(std::vector<InstalledProduct>{}));
    }
};

TEST_F(LedgerTest, RecordReplacesAndRemoveDrops)
{
    // The capture starts before the constructor, because that is where the file is loaded and a
    // warning would be printed.
    testing::internal::CaptureStderr();
    Ledger ledger(file);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a missing file is no news";
    EXPECT_TRUE(ledger.all().empty());

    ledger.record(product(1, "aa"));
    ledger.record(product(2, std::nullopt));
    // Same product as the first record: digest bb and second 2000 take the place of aa and 1000,
    // with no second entry.
    ledger.record(product(1, "bb", 2000));
    EXPECT_EQ(sorted(ledger.all()), (std::vector<InstalledProduct>{product(1, "bb", 2000), product(2, std::nullopt)}));
    EXPECT_EQ(onDisk(), sorted(ledger.all())) << "one record per product in the file too";

    ledger.remove(2);
    // Removing a product that has no record changes nothing and does not throw.
    ledger.remove(99);
    EXPECT_EQ(onDisk(), std::vector<InstalledProduct>{product(1, "bb", 2000)});
    EXPECT_EQ(sorted(Ledger(file).all()), onDisk()) << "a new ledger reads the file";
}

TEST_F(LedgerTest, LoadingBrokenOrDuplicatedFiles)
{
    // The record lacks sizeBytes, so the load fails and the ledger starts out empty instead of
    // throwing.
    TestSupport::writeTestFile(file, R"([{"productId":1,"name":"x","installedAt":"2025-03-01T08:15:30Z"}])");
    testing::internal::CaptureStderr();
    const Ledger broken(file);
    EXPECT_TRUE(testing::internal::GetCapturedStderr().starts_with("warning: failed to load ledger.json: "));
    EXPECT_TRUE(broken.all().empty());

    // Product 3 is in the file twice; the later entry, with digest new, replaces the one with
    // digest old.
    JSONStores::persist(file, PlatformKit::encodeJsonArray(
                                  std::vector<InstalledProduct>{product(3, "old"), product(4, std::nullopt), product(3, "new")}));
    EXPECT_EQ(sorted(Ledger(file).all()), (std::vector<InstalledProduct>{product(3, "new"), product(4, std::nullopt)}))
        << "the last record of a product counts";
}

TEST_F(LedgerTest, StatusDiffersFromTheInstallationStoreOnMissingDigests)
{
    Ledger ledger(file);
    ledger.record(product(1, "abc"));
    ledger.record(product(2, std::nullopt));

    using enum LibraryStatus;
    struct Case {
        std::string name;
        LibraryItem item;
        LibraryStatus expected;
    };
    // Only two digests that are both present and differ give updateAvailable. Letter case counts,
    // so ABC differs from abc, and a digest missing on either side leaves the product installed.
    const std::vector<Case> cases = {
        {"not recorded", ledgerItem(9, BundleRef{.available = true, .sha256 = "abc"}), notInstalled},
        {"same digest", ledgerItem(1, BundleRef{.available = true, .sha256 = "abc"}), installed},
        {"other digest", ledgerItem(1, BundleRef{.available = true, .sha256 = "def"}), updateAvailable},
        {"digest in other letter case", ledgerItem(1, BundleRef{.available = true, .sha256 = "ABC"}), updateAvailable},
        {"no bundle", ledgerItem(1, std::nullopt), installed},
        {"bundle without digest", ledgerItem(1, BundleRef{.available = true}), installed},
        {"record without digest", ledgerItem(2, BundleRef{.available = true, .sha256 = "abc"}), installed},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(ledger.status(testCase.item), testCase.expected);
    }
}

TEST_F(LedgerTest, WriteFailureKeepsMemoryAsTheFile)
{
    Ledger ledger(file);
    ledger.record(product(1, "aa"));
    // A plain file takes the place of the folder, so ledger.json can no longer be created inside
    // it and both changes below must fail.
    const std::string support = home.file("Library/Application Support/Varn");
    fs::remove_all(support);
    TestSupport::writeTestFile(support, "blocker");

    EXPECT_THROW(ledger.record(product(2, "bb")), PlatformKit::FileError);
    EXPECT_THROW(ledger.remove(1), PlatformKit::FileError);
    EXPECT_EQ(ledger.all(), std::vector<InstalledProduct>{product(1, "aa")});

    // With the blocker gone the folder does not exist at all; the next record has to create it
    // again.
    fs::remove(support);
    ledger.record(product(3, "cc"));
    EXPECT_EQ(onDisk(), (std::vector<InstalledProduct>{product(1, "aa"), product(3, "cc")}))
        << "the failed change never reaches the file later";
}

}  // namespace
