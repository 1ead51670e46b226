/*
 * Runs the catalog against small trees of language folders written to disk for each case. It
 * covers three layers: choosing one language from a preference list, looking a key up across
 * several languages, and reading a single table that may be damaged. A lookup falls through to the
 * next language when a table cannot be read or lacks the key, so the last test joins all three.
 */
#include "LocalizationKit/LocalizationCatalog.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace LocalizationKit;
using TestSupport::TempHome;
using TestSupport::writeTestFile;

namespace {

class Catalog {
    TempHome m_home;  // first: the catalog's root lies in it

public:
    LocalizationCatalog catalog{m_home.file("root")};

    // Writes one language table under the catalog's root. The catalog object already exists by
    // then, so these tests rely on it finding folders that appear after its construction.
    void language(const std::string& code, const std::string& contents = "\"x\" = \"y\";")
    {
        writeTestFile(catalog.root + "/" + code + ".lproj/Localizable.strings", contents);
    }
};

}  // namespace

TEST(LocalizationCatalogTest, PicksTheLanguageThatBestFitsThePreferences)
{
    struct PickCase {
        std::vector<std::string> folders;
        std::vector<std::string> preferred;
        std::optional<std::string> expected;
    };
    // Preference order comes first: en-GB before ko picks "en" although "ko" would match exactly.
    // With no match, English is taken if present, as for fr-FR, and otherwise the first folder by
    // name, "de" before "ko". Base does not count as a language, so alone it gives no result.
    const std::vector<PickCase> cases = {
        {{"en", "ko"}, {"ko-KR", "en-US"}, "ko"},
        {{"en", "ko"}, {"fr-FR"}, "en"},
        {{"de", "ko"}, {"fr-FR"}, "de"},
        {{"zh-Hans", "zh-Hant"}, {"zh-Hant-TW"}, "zh-Hans"},
        {{"en", "ko"}, {"en-GB", "ko"}, "en"},
        {{"Base"}, {"ko"}, std::nullopt},
        {{}, {"ko"}, std::nullopt},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(::testing::PrintToString(testCase.folders) + " for " + ::testing::PrintToString(testCase.preferred));
        // A new tree for each row, so folders from one row cannot influence the next.
        Catalog fixture;
        for (const auto& folder : testCase.folders) {
            fixture.language(folder);
        }
        EXPECT_EQ(fixture.catalog.systemLocalization(testCase.preferred), testCase.expected);
    }
}

TEST(LocalizationCatalogTest, LooksThroughPreferredThenEnglishThenEveryLanguage)
{
    Catalog fixture;
    fixture.language("ko", "\"both\" = \"둘 다\";");
    fixture.language("en", "\"both\" = \"both\"; \"english\" = \"English only\";");
    fixture.language("ja", "\"japanese\" = \"日本語だけ\";");
    fixture.language("Base", "\"base\" = \"never read\";");

    // Sorted by name, not in the order written above, and without Base.
    EXPECT_EQ(fixture.catalog.availableLocalizations(), (std::vector<std::string>{"en", "ja", "ko"}));
    EXPECT_EQ(fixture.catalog.string("both", {"ko"}), "둘 다");
    EXPECT_EQ(fixture.catalog.string("english", {"ko"}), "English only");
    // Neither Korean nor English has this key, so the search reaches Japanese last.
    EXPECT_EQ(fixture.catalog.string("japanese", {"ko"}), "日本語だけ");
    EXPECT_EQ(fixture.catalog.string("base", {"ko"}), std::nullopt);
    EXPECT_EQ(fixture.catalog.string("missing", {"ko"}), std::nullopt);
}

TEST(LocalizationCatalogTest, SkipsUnreadableTablesAndSalvagesBrokenOnes)
{
    Catalog fixture;
    fixture.language("ko", "\"key\" = \"\xC3\";");  // not UTF-8
    fixture.language("en", "\"key\" = \"from pairs\"\n\"other\" = \"x\";");  // no ";" after the first pair
    std::filesystem::create_directories(fixture.catalog.root + "/ja.lproj");  // no table

    EXPECT_EQ(fixture.catalog.table("ko"), std::nullopt);
    EXPECT_EQ(fixture.catalog.table("ja"), std::nullopt);
    // The strict form rejects the whole file, so the pair scan takes over. It needs a ";" after
    // each pair, which drops "key" and keeps "other".
    EXPECT_EQ(fixture.catalog.table("en"), (StringsFile::Table{{"other", "x"}}));
    EXPECT_EQ(fixture.catalog.string("other", {"ko", "ja"}), "x");
}
