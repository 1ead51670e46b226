/*
 * Checks the text lookup for command line tools: filling slots, choosing the language and falling
 * back. A lookup takes the stored language, or the preferred ones in system mode, asks the
 * bundle's table, then a catalog that is built on demand, and finally returns the key itself.
 * While a CommandReading is alive, lookups by key alone answer from the state it captured. The
 * fixture records whether the catalog was built, which shows how far a lookup had to go.
 */
#include "LocalizationKit/CLILocalization.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace LocalizationKit;
using TestSupport::TempHome;
using TestSupport::writeTestFile;

TEST(CLILocalizationTest, FillsSlotsLikeTheFormatter)
{
    struct SlotCase {
        std::string templateText;
        std::vector<std::string> values;
        std::string expected;
    };
    // Numbered slots do not advance the running position: in "%@ %1$@ %@" the last slot still
    // takes the second value, giving "a a b". Slots without a value, with number 0 or with a
    // number too large to hold stay as written, and so do those with a width, flag or precision.
    // Values go in as text, so %x leaves "255" as it is.
    const std::vector<SlotCase> cases = {
        {"%@ of %@", {"3", "5"}, "3 of 5"},
        {"%2$@ %1$@", {"a", "b"}, "b a"},
        {"%@ %1$@ %@", {"a", "b"}, "a a b"},
        {"%d%%", {"50"}, "50%"},
        {"%@ %@", {"x"}, "x %@"},
        {"%3$@", {"a", "b"}, "%3$@"},
        {"%0$@", {"a", "b"}, "%0$@"},
        {"100%% done", {}, "100% done"},
        {"%@ left", {}, "%@ left"},
        {"%.2f", {"1.5"}, "%.2f"},
        {"%5d|%-3s", {"1", "2"}, "%5d|%-3s"},
        {"%x", {"255"}, "255"},
        {"%ld items", {"3"}, "3 items"},
        {"%lld and %hhd and %s", {"1", "2", "three"}, "1 and 2 and three"},
        {"%%d stays", {"9"}, "%d stays"},
        {"value with %d inside: %@", {"%d"}, "value with %d inside: %@"},
        {"%@ and %@", {"100%", "%@"}, "100% and %@"},
        {"%1$@ then %@ then %@", {"a", "b"}, "a then a then b"},
        {"%99999999999999999999999$@", {"a"}, "%99999999999999999999999$@"},
        {"%l", {"a"}, "%l"},
        {"트랙 %d개", {"7"}, "트랙 7개"},
    };
    // Inserted values are not scanned again. In "value with %d inside: %@" the one value "%d"
    // fills the first slot, and %@ stays because no value is left.
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.templateText);
        EXPECT_EQ(CLILocalization::substituteSlots(testCase.templateText, testCase.values), testCase.expected);
    }
}

namespace {

/// A base bundle with Korean and English folders (English lacks one key), and the
/// catalog the lookup falls back to.
class CLILocalizationLookupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeTestFile(m_bundlePath + "/ko.lproj/Localizable.strings",
                      "\"greeting\" = \"안녕하세요\";\n\"onlyKorean\" = \"한국어만\";\n\"same\" = \"same\";");
        writeTestFile(m_bundlePath + "/en.lproj/Localizable.strings", "\"greeting\" = \"Hello\";\n\"same\" = \"same\";");
        writeTestFile(m_catalogRoot + "/en.lproj/Localizable.strings", "\"same\" = \"from the catalog\";");
    }

    // Without a stored value the language already in m_defaults stays in force. The tables are
    // opened anew for each lookup.
    std::string lookup(const std::string& key, const std::optional<std::string>& stored)
    {
        if (stored) {
            m_defaults.set("app.language", *stored);
        }
        // Cleared here so that the flag speaks for the latest lookup alone.
        m_catalogBuilt = false;
        return CLILocalization::string(key, "app.language", m_defaults, *Bundle::open(m_bundlePath), [this] {
            m_catalogBuilt = true;
            return std::optional<LocalizationCatalog>(LocalizationCatalog{m_catalogRoot});
        });
    }

    TempHome m_home;
    std::string m_bundlePath = m_home.file("Texts.bundle");
    std::string m_catalogRoot = m_home.file("catalog");
    PlatformKit::UserDefaults m_defaults{PlatformKit::UserDefaults::standardDomain};
    bool m_catalogBuilt = false;
};

}  // namespace

TEST_F(CLILocalizationLookupTest, StoredLanguageChoosesTheFolder)
{
    EXPECT_EQ(lookup("greeting", "ko"), "안녕하세요");
    // A hit in the bundle's table must not cost the building of a catalog.
    EXPECT_FALSE(m_catalogBuilt);
    EXPECT_EQ(lookup("greeting", "en"), "Hello");
    EXPECT_FALSE(m_catalogBuilt);
}

TEST_F(CLILocalizationLookupTest, MissFallsBackToTheCatalogThenToTheKey)
{
    // English lacks the key; the catalog (with Korean tried after English) has none either.
    EXPECT_EQ(lookup("onlyKorean", "en"), "onlyKorean");
    EXPECT_TRUE(m_catalogBuilt);
    EXPECT_EQ(lookup("nowhere.key", "ko"), "nowhere.key");
    // A translation equal to its key still asks the catalog.
    EXPECT_EQ(lookup("same", "ko"), "from the catalog");
}

TEST_F(CLILocalizationLookupTest, SystemModeFollowsThePreferredLanguages)
{
    m_home.setEnv("LANGUAGE", "ko");
    // Cleared so that a locale set in the running session cannot sway the choice.
    m_home.setEnv("LC_ALL", std::nullopt);
    EXPECT_EQ(lookup("greeting", "system"), "안녕하세요");
    // A stored language that is not supported acts like "system": the preferred Korean wins here.
    EXPECT_EQ(lookup("greeting", "fr"), "안녕하세요");
    // The region is ignored: en_GB leads to the en folder.
    m_home.setEnv("LANGUAGE", "en_GB");
    EXPECT_EQ(lookup("greeting", "system"), "Hello");
}

TEST_F(CLILocalizationLookupTest, LanguageWithoutAFolderAsksTheBaseBundle)
{
    writeTestFile(m_home.file("Flat.bundle/Localizable.strings"), "\"greeting\" = \"flat\";");
    m_defaults.set("app.language", "en");
    const auto flat = Bundle::open(m_home.file("Flat.bundle"));
    ASSERT_TRUE(flat);
    // The builder supplies no catalog, so "flat" can come from nowhere but the table at the
    // bundle's root.
    EXPECT_EQ(CLILocalization::string("greeting", "app.language", m_defaults, *flat,
                                      [] { return std::optional<LocalizationCatalog>(); }),
              "flat");
}

// A command's texts come from one reading: a change of the language or of the tables while
// it runs shows only in the next command, and the catalog is built once for every miss.
TEST_F(CLILocalizationLookupTest, ACommandReadingAnswersFromOneReading)
{
    m_defaults.set("app.language", "en");
    int catalogBuilds = 0;
    {
        const CLILocalization::CommandReading reading("app.language", m_defaults, *Bundle::open(m_bundlePath), [&] {
            ++catalogBuilds;
            return std::optional<LocalizationCatalog>(LocalizationCatalog{m_catalogRoot});
        });
        EXPECT_EQ(CLILocalization::string("greeting"), "Hello");
        // Both the table and the stored language change while the reading is alive. Lookups that
        // followed either would return "Hi" or the Korean text instead of "Hello".
        writeTestFile(m_bundlePath + "/en.lproj/Localizable.strings", "\"greeting\" = \"Hi\";");
        m_defaults.set("app.language", "ko");
        EXPECT_EQ(CLILocalization::string("greeting"), "Hello");
        EXPECT_EQ(CLILocalization::format("greeting", {}), "Hello");
        EXPECT_EQ(catalogBuilds, 0);
        EXPECT_EQ(CLILocalization::string("same"), "from the catalog");
        EXPECT_EQ(CLILocalization::string("nowhere.key"), "nowhere.key");
        // "same" and "nowhere.key" both missed, yet they share one build. The hits before them
        // needed none.
        EXPECT_EQ(catalogBuilds, 1);
        {
            // A reading inside another leaves the outer one in charge.
            const CLILocalization::CommandReading inner("app.language", m_defaults, *Bundle::open(m_bundlePath));
            // The inner reading was made with Korean stored and would answer in Korean on its own.
            EXPECT_EQ(CLILocalization::string("greeting"), "Hello");
        }
        // The end of the inner reading must not end the outer one as well.
        EXPECT_EQ(CLILocalization::string("greeting"), "Hello");
    }
    // Without a reading every text is read afresh.
    EXPECT_EQ(lookup("greeting", std::nullopt), "안녕하세요");
    // "Hi" was written during the reading and shows up now that it is over.
    EXPECT_EQ(lookup("greeting", "en"), "Hi");
}
