/*
 * Checks how lists of records reach a JSON file and come back. A test puts a file on disk, either
 * through JSONStores::persist with encoded records or as raw text, then loads it and looks at the
 * values, the bytes or the text on stderr. A load that fails shows itself twice, as an empty
 * result for the caller and, unless the file is simply missing, as a warning on stderr. gtest
 * builds a new fixture for each test, so no file carries over from one test to the next.
 */
#include "VarnCoreKit/JSONStores.h"

#include "VarnCoreKit/Folder.h"
#include "VarnCoreKit/Installation.h"
#include "VarnCoreKit/InstalledProduct.h"

#include "TempHome.h"
#include "VisibleLines.h"

#include "PlatformKit/FileSystem.h"

#include <gtest/gtest.h>

using namespace VarnCoreKit;

namespace {

// The UUID holds the letters A to F, so a change of letter case shows in a comparison.
constexpr const char* upperCaseFolderId = "0F0E0D0C-0B0A-4998-8776-655443322110";

class JSONStoresTest : public ::testing::Test {
protected:
    // Must stay above file, whose initialiser calls it: members are initialised in the order they
    // are declared.
    TestSupport::TempHome home;
    std::string file = home.file("Library/Application Support/Varn/installations.json");
};

TEST_F(JSONStoresTest, WritesSortedKeysDatesAndNoAbsentValues)
{
    // The moment has a fraction: 1740816930.75 is written as 2025-03-01T08:15:30Z and loads as
    // 1740816930, so the 0.75 s is lost on the way.
    const Installation installation{
        .folderId = upperCaseFolderId,
        .productId = 42,
        .slug = "42-tool",
        .name = "Tool",
        .bundleSha256 = std::nullopt,
        .installedAt = PlatformKit::fromUnixSeconds(1740816930.75),
        .sizeBytes = 1024,
    };
    JSONStores::persist(file, PlatformKit::encodeJsonArray(std::vector<Installation>{installation}));

    const auto text = PlatformKit::readFile(file);
    ASSERT_TRUE(text);
    // These offsets rise only if the encoder sorts the keys by name; the order of the fields above
    // differs, with slug before name.
    const std::size_t folderKey = text->find("\"folderId\"");
    const std::size_t installedKey = text->find("\"installedAt\"");
    const std::size_t nameKey = text->find("\"name\"");
    const std::size_t productKey = text->find("\"productId\"");
    const std::size_t sizeKey = text->find("\"sizeBytes\"");
    const std::size_t slugKey = text->find("\"slug\"");
    EXPECT_TRUE(folderKey < installedKey && installedKey < nameKey && nameKey < productKey && productKey < sizeKey
                && sizeKey < slugKey)
        << *text;
    EXPECT_NE(text->find("\"2025-03-01T08:15:30Z\""), std::string::npos) << *text;
    EXPECT_EQ(text->find("bundleSha256"), std::string::npos) << "no key for an absent value";
    EXPECT_EQ(text->find("null"), std::string::npos);
    EXPECT_NE(text->find('\n'), std::string::npos) << "pretty printed";
    EXPECT_NE(text->back(), '\n');

    const auto loaded = JSONStores::load<std::vector<Installation>>(file);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->size(), 1u);
    EXPECT_EQ(loaded->front().installedAt, PlatformKit::fromUnixSeconds(1740816930)) << "whole seconds";
    EXPECT_EQ(loaded->front().bundleSha256, std::nullopt);
}

TEST_F(JSONStoresTest, ReadsNullAsAbsentAndIgnoresUnknownKeys)
{
    // One record holds three things at once: an explicit null, a folder id in lower case and a key
    // the type does not have.
    TestSupport::writeTestFile(file, R"([{"bundleSha256":null,"folderId":"0f0e0d0c-0b0a-4998-8776-655443322110",
        "installedAt":"2025-03-01T08:15:30Z","name":"T","productId":1,"sizeBytes":2,"slug":"1","extra":true}])");
    const auto loaded = JSONStores::load<std::vector<Installation>>(file);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->front().bundleSha256, std::nullopt);
    EXPECT_EQ(loaded->front().folderId, upperCaseFolderId) << "UUIDs are kept in upper case";

    // Loading and persisting again rewrites the file from the known fields alone, so an unknown
    // key does not survive the round trip.
    JSONStores::persist(file, PlatformKit::encodeJsonArray(*loaded));
    EXPECT_EQ(PlatformKit::readFile(file)->find("extra"), std::string::npos);
}

TEST_F(JSONStoresTest, MissingFileIsSilentAndBrokenFileWarnsOnce)
{
    testing::internal::CaptureStderr();
    // Nothing was written at this path, so the load gives an empty result without a warning.
    EXPECT_FALSE(JSONStores::load<std::vector<Folder>>(home.file("folders.json")));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    const std::string folders = home.file("Library/Application Support/Varn/folders.json");
    // Four ways to fail: no content at all, malformed JSON, a record that lacks createdAt and
    // path, and a complete record whose date cannot be parsed.
    for (const std::string text : {"", "{not json", R"([{"id":"0F0E0D0C-0B0A-4998-8776-655443322110","name":"n"}])",
                                   R"([{"createdAt":"yesterday","id":"0F0E0D0C-0B0A-4998-8776-655443322110","name":"n","path":"/p"}])"}) {
        SCOPED_TRACE(text);
        TestSupport::writeTestFile(folders, text);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(JSONStores::load<std::vector<Folder>>(folders));
        const std::string warning = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(warning.starts_with("warning: failed to load folders.json: ")) << warning;
        // Exactly one newline, at the end: whatever the parser reports has to fit on the warning's
        // single line.
        EXPECT_EQ(std::count(warning.begin(), warning.end(), '\n'), 1) << warning;
        EXPECT_TRUE(warning.ends_with("\n"));
    }
}

// A broken store's bytes reach the warning through the parser's message: a bidi override
// or a C1 control there is shown, not obeyed.
TEST_F(JSONStoresTest, ABrokenFileIsReportedOnOneVisibleLine)
{
    const std::string folders = home.file("Library/Application Support/Varn/folders.json");
    // The literals are split because a hex escape takes every hex digit that follows: without the
    // gaps, the e of evil and the 2 of 2J would join the escapes. The bytes are U+202E, U+009B and
    // a raw 0x01, which JSON does not allow inside a string.
    TestSupport::writeTestFile(folders, "[\"\xE2\x80\xAE" "evil\xC2\x9B" "2J\x01\"]");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(JSONStores::load<std::vector<Folder>>(folders));
    const std::string warning = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(warning.starts_with("warning: failed to load folders.json: ")) << warning;
    EXPECT_EQ(std::count(warning.begin(), warning.end(), '\n'), 1) << warning;
    EXPECT_TRUE(TestSupport::showsOnlyVisibleLines(warning, R"(\u202eevil\u009b2J)"));
}

TEST_F(JSONStoresTest, LegacyLedgerRecords)
{
    const std::string ledger = home.file("ledger.json");
    // Second 0 has no fraction to lose, so the loaded record can equal this one in full.
    const InstalledProduct product{7, "Seven", std::nullopt, PlatformKit::fromUnixSeconds(0), 10};
    JSONStores::persist(ledger, PlatformKit::encodeJsonArray(std::vector<InstalledProduct>{product}));
    EXPECT_EQ(PlatformKit::readFile(ledger)->find("bundleSha256"), std::string::npos);
    EXPECT_EQ(JSONStores::load<std::vector<InstalledProduct>>(ledger), std::vector<InstalledProduct>{product});

    // One record without a required field fails the load of the whole list, not just of that
    // record.
    TestSupport::writeTestFile(ledger, R"([{"productId":7,"name":"x","installedAt":"2025-03-01T08:15:30Z"}])");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(JSONStores::load<std::vector<InstalledProduct>>(ledger)) << "sizeBytes is required";
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
