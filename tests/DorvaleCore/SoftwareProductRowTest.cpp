/*
 * Checks a product row from its making out of a library row, through the flags and text derived
 * from it, to its trip through JSON, and then checks the texts of the sync errors. The row keeps
 * its status as plain text, and the flag methods work out their answers from that text and from
 * whether a bundle can be had. Marking a row yields a changed copy and leaves the first row as it
 * was. The error tests compare against the localization lookup instead of fixed sentences, so
 * rewording a text does not break them.
 */
#include "DorvaleCore/SoftwareProductRow.h"
#include "DorvaleCore/SoftwareSyncError.h"

#include "TempHome.h"

#include "LocalizationKit/Bundle.h"
#include "LocalizationKit/CLILocalization.h"

#include "PlatformKit/Json.h"

#include <gtest/gtest.h>

using namespace DorvaleCore;

namespace {

// Everything but the bundle and the status is fixed, so a difference between two rows comes from
// those two arguments. The one install asset is what makes hasInstallGuide true in the converted
// row.
VarnCoreKit::LibraryRow libraryRow(std::optional<VarnCoreKit::BundleRef> bundle, VarnCoreKit::LibraryStatus status)
{
    VarnCoreKit::LibraryRow row;
    row.item.product.id = 9;
    row.item.product.name = "Nine";
    row.item.product.platforms = {"mac"};
    row.item.product.install_assets = {{.platform = "mac", .label = "Mac", .path = "g.md"}};
    row.item.hero_path = "hero.png";
    row.item.access_source = "purchase";
    row.item.bundle = std::move(bundle);
    row.status = status;
    return row;
}

TEST(SoftwareProductRowTest, FromLibraryRow)
{
    // An update is announced here but there is no bundle to fetch. The status must still come
    // through as "updateAvailable", while canUpdate has to be false.
    const SoftwareProductRow noBundle =
        SoftwareProductRow::fromLibraryRow(libraryRow(std::nullopt, VarnCoreKit::LibraryStatus::updateAvailable));
    EXPECT_FALSE(noBundle.bundleAvailable);
    EXPECT_EQ(noBundle.sizeBytes, std::nullopt);
    EXPECT_EQ(noBundle.summary, "");
    EXPECT_EQ(noBundle.status, "updateAvailable");
    EXPECT_TRUE(noBundle.hasInstallGuide);
    EXPECT_EQ(noBundle.heroPath, "hero.png");
    EXPECT_FALSE(noBundle.canInstall() || noBundle.canUpdate());

    // A bundle that exists but is not available still hands over its size of 123. The size
    // therefore says nothing about whether an install is possible; canInstall stays false even
    // with the status notInstalled.
    const SoftwareProductRow unavailable = SoftwareProductRow::fromLibraryRow(
        libraryRow(VarnCoreKit::BundleRef{.available = false, .size = 123}, VarnCoreKit::LibraryStatus::notInstalled));
    EXPECT_EQ(unavailable.sizeBytes, 123);
    EXPECT_FALSE(unavailable.canInstall());
}

TEST(SoftwareProductRowTest, FlagsTable)
{
    struct Case {
        std::string status;
        bool bundle;
        bool installed, update, canInstall, canUpdate;
    };
    // An updateAvailable row counts as installed too, so it can be opened and removed. Without a
    // bundle the update is still reported but canUpdate turns false. The last case shows that the
    // status is matched with its exact case: "Installed" equals no known status, so all flags are
    // false in spite of the bundle.
    const std::vector<Case> cases{
        {"notInstalled", true, false, false, true, false},
        {"installed", true, true, false, false, false},
        {"updateAvailable", true, true, true, false, true},
        {"updateAvailable", false, true, true, false, false},
        {"Installed", true, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status + (c.bundle ? " with bundle" : ""));
        const SoftwareProductRow row{.bundleAvailable = c.bundle, .status = c.status};
        EXPECT_EQ(row.installed(), c.installed);
        // Uninstalling and opening follow the installed flag alone; the fourth case proves that
        // they need no bundle.
        EXPECT_EQ(row.canUninstall(), c.installed);
        EXPECT_EQ(row.canOpen(), c.installed);
        EXPECT_EQ(row.updateAvailable(), c.update);
        EXPECT_EQ(row.canInstall(), c.canInstall);
        EXPECT_EQ(row.canUpdate(), c.canUpdate);
    }
}

TEST(SoftwareProductRowTest, RequirementsLineAndMarking)
{
    // The runtime comes first, then the platforms joined by a comma, with a middle dot between the
    // parts.
    EXPECT_EQ((SoftwareProductRow{.platforms = {"mac", "windows"}, .runtime = "native"}).requirementsLine(),
              "native \u00B7 mac, windows");
    // An empty runtime and an empty platform list leave no stray separator behind, so "gift"
    // stands alone.
    EXPECT_EQ((SoftwareProductRow{.runtime = "", .accessSource = "gift"}).requirementsLine(), "gift");
    EXPECT_EQ(SoftwareProductRow{}.requirementsLine(), "");

    // The row starts with a size of 50 and no bundle. The first hit brings no size, so 50 must
    // survive; the hit at the end of the test brings 70, which replaces it.
    const SoftwareProductRow row{.productId = 1, .bundleAvailable = false, .status = "installed", .sizeBytes = 50};
    const SoftwareProductRow kept = row.markingFennexAvailable(
        {.productId = 9, .bundleID = "net.x", .zipURL = "https://cdn/x.zip", .edSignature = "c2ln"});
    EXPECT_TRUE(kept.bundleAvailable);
    EXPECT_EQ(kept.productId, 1) << "the hit's product id is not compared or copied";
    EXPECT_EQ(kept.sizeBytes, 50);
    EXPECT_EQ(kept.fennexZipURL, "https://cdn/x.zip");
    EXPECT_EQ(kept.fennexBundleID, "net.x");
    EXPECT_EQ(kept.fennexEdSignature, "c2ln");
    EXPECT_EQ(kept.status, "installed");
    // A row that has been written and read back has lost its signature, so code that needs the
    // signature must work with the marked row itself.
    EXPECT_FALSE(kept.toJson().contains("fennexEdSignature")) << "the signature stays in memory";
    EXPECT_EQ(row.markingFennexAvailable({.bundleID = "net.x", .zipURL = "u", .sizeBytes = 70}).sizeBytes, 70);
}

TEST(SoftwareProductRowTest, JsonReadingAndWriting)
{
    // Sets the 14 fields that are written. The signature is not among them, because toJson leaves
    // it out and the row read back could not carry it.
    const SoftwareProductRow full{.productId = 3, .name = "N", .summary = "S", .platforms = {"mac"}, .runtime = "cli",
                                  .typeLabel = "Tool", .heroPath = "h", .accessSource = "a", .bundleAvailable = true,
                                  .status = "installed", .sizeBytes = 9, .hasInstallGuide = true,
                                  .fennexZipURL = "z", .fennexBundleID = "b"};
    // Going through text instead of using the toJson value directly also covers the writer and the
    // parser, so the types checked are those a real reader would meet.
    const nlohmann::json written = PlatformKit::parseJson(PlatformKit::writeJson(full.toJson()));
    EXPECT_EQ(written.size(), 14u);
    EXPECT_EQ(SoftwareProductRow::fromJson(written), full);

    // The status "anything" has to survive as well: reading demands text but does not compare it
    // with the known statuses.
    const SoftwareProductRow bare{.productId = 3, .name = "N", .status = "anything"};
    const nlohmann::json bareJson = PlatformKit::parseJson(PlatformKit::writeJson(bare.toJson()));
    // Of the 14 keys, the seven optional ones drop out and seven remain, among them empty values
    // such as the summary and the platform list.
    EXPECT_EQ(bareJson.size(), 7u) << "absent optionals are left out";
    EXPECT_EQ(SoftwareProductRow::fromJson(bareJson), bare);

    struct Bad {
        const char* name;
        std::function<void(nlohmann::json&)> change;
    };
    // Each case spoils one field of a good document. A missing required field fails instead of
    // falling back to a default, and an optional field such as runtime fails on a wrong type
    // instead of being read as absent.
    for (const Bad& bad : std::vector<Bad>{
             {"no hasInstallGuide", [](nlohmann::json& j) { j.erase("hasInstallGuide"); }},
             {"status not text", [](nlohmann::json& j) { j["status"] = 1; }},
             {"sizeBytes as text", [](nlohmann::json& j) { j["sizeBytes"] = "9"; }},
             {"runtime as number", [](nlohmann::json& j) { j["runtime"] = 2; }},
             {"platforms missing", [](nlohmann::json& j) { j.erase("platforms"); }},
         }) {
        SCOPED_TRACE(bad.name);
        // Works on a fresh copy, so the damage done by one case cannot hide the result of the
        // next.
        nlohmann::json json = written;
        bad.change(json);
        EXPECT_THROW((void)SoftwareProductRow::fromJson(json), PlatformKit::JsonDecodeError);
    }
    // Null counts as absent for an optional field, and an unknown key does not stop the reading.
    nlohmann::json nulls = written;
    nulls["fennexZipURL"] = nullptr;
    nulls["unknown"] = "ignored";
    EXPECT_EQ(SoftwareProductRow::fromJson(nulls).fennexZipURL, std::nullopt);
}

TEST(SoftwareSyncErrorTest, TextsFromTheLocalization)
{
    TestSupport::TempHome home;
    using LocalizationKit::CLILocalization::format;
    // The id is passed twice because this text has two slots. what() and errorDescription() must
    // give the same text.
    EXPECT_STREQ(SoftwareSyncError::notInstalled(42).what(), format("SoftwareLibraryService.return-4", {"42", "42"}).c_str());
    EXPECT_EQ(SoftwareSyncError::notInstalled(42).errorDescription(),
              format("SoftwareLibraryService.return-4", {"42", "42"}));
    EXPECT_EQ(SoftwareSyncError::productNotInLibrary(7).errorDescription(),
              format("SoftwareLibraryService.return-3", {"7"}));
    EXPECT_EQ(SoftwareSyncError::invalidBaseURL("ftp://x").errorDescription(),
              format("SoftwareLibraryService.return-2", {"ftp://x"}));
    // text() gives back the raw value, not the localized sentence built around it.
    EXPECT_EQ(SoftwareSyncError::invalidBaseURL("ftp://x").text(), "ftp://x");
    EXPECT_EQ(SoftwareSyncError::notSignedIn().errorDescription(),
              LocalizationKit::CLILocalization::string("SoftwareLibraryService.return"));

    // With the shipped texts, both slots of the not-installed text carry the id.
    for (const char* language : {"en", "ko"}) {
        SCOPED_TRACE(language);
        const auto bundle = LocalizationKit::Bundle::open(std::string(LOCALIZATION_BUNDLE_DIR) + "/" + language + ".lproj");
        ASSERT_TRUE(bundle);
        const std::string text = LocalizationKit::CLILocalization::substituteSlots(
            bundle->localizedString("SoftwareLibraryService.return-4"), {"42", "42"});
        // The first and the last match differ only if "42" occurs at least twice. If it were
        // missing altogether, both searches would return npos and the check would fail too.
        EXPECT_NE(text.find("42"), text.rfind("42")) << text;
    }
}

}  // namespace
