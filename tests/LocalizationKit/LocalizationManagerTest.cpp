/*
 * Follows the language choice between the stored defaults, the manager and the text tables.
 * Construction reads the stored value and leaves it alone, while setLanguage writes it, switches
 * the table and reports through the callback. The system choice is resolved separately, from the
 * environment's preferences and the languages a bundle holds. Each fixture table gives the same
 * key a different text, so the returned text shows which table answered.
 */
#include "LocalizationKit/LocalizationManager.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <string>
#include <vector>

using namespace LocalizationKit;
using TestSupport::TempHome;
using TestSupport::writeTestFile;

namespace {

class LocalizationManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeTestFile(m_bundlePath + "/ko.lproj/Localizable.strings", "\"title\" = \"제목\";");
        writeTestFile(m_bundlePath + "/en.lproj/Localizable.strings", "\"title\" = \"Title\";");
        // Must never show up in a result: Base is not offered as a language.
        writeTestFile(m_bundlePath + "/Base.lproj/Localizable.strings", "\"title\" = \"base\";");
    }

    // Dereferences without a check, so it may only be called once SetUp has written the folder.
    Bundle bundle() const { return *Bundle::open(m_bundlePath); }

    // Must stay above m_bundlePath, whose initializer calls it; members are initialized in
    // declaration order.
    TempHome m_home;
    std::string m_bundlePath = m_home.file("App_Texts.bundle");
    PlatformKit::UserDefaults m_defaults{PlatformKit::UserDefaults::standardDomain};
};

}  // namespace

TEST(AppLanguageTest, RawValuesAreExact)
{
    EXPECT_EQ(appLanguageFromRaw("en"), AppLanguage::english);
    EXPECT_EQ(appLanguageFromRaw("ko"), AppLanguage::korean);
    EXPECT_EQ(appLanguageFromRaw("system"), AppLanguage::system);
    // Raw values are case-sensitive.
    EXPECT_EQ(appLanguageFromRaw("EN"), std::nullopt);
    EXPECT_EQ(appLanguageFromRaw(""), std::nullopt);
    for (const AppLanguage language : allAppLanguages) {
        EXPECT_EQ(appLanguageFromRaw(rawValue(language)), language);
    }
}

TEST_F(LocalizationManagerTest, StartsFromTheStoredChoiceWithoutWritingIt)
{
    m_defaults.set("app.language", "ko");
    const LocalizationManager korean(bundle(), "app.language", m_defaults);
    EXPECT_EQ(korean.language(), AppLanguage::korean);
    EXPECT_EQ(korean.string("title"), "제목");
    EXPECT_EQ(korean.string("missing.key"), "missing.key");
    EXPECT_EQ(korean.availableLocalizations(), (std::vector<std::string>{"en", "ko"}));

    // "de" is no AppLanguage value, so the manager falls back to system, but the stored string
    // must survive construction unchanged.
    m_defaults.set("app.language", "de");
    const LocalizationManager other(bundle(), "app.language", m_defaults);
    EXPECT_EQ(other.language(), AppLanguage::system);
    EXPECT_EQ(m_defaults.string("app.language"), "de");
}

TEST_F(LocalizationManagerTest, SetLanguageStoresSwitchesAndTellsOnlyWhatChanged)
{
    m_defaults.set("app.language", "ko");
    LocalizationManager manager(bundle(), "app.language", m_defaults);
    std::vector<LocalizationManager::Change> changes;
    manager.setChangeCallback([&](LocalizationManager::Change change) { changes.push_back(change); });

    manager.setLanguage(AppLanguage::english);
    // The order counts too: the language is reported before the bundle that follows from it.
    EXPECT_EQ(changes, (std::vector{LocalizationManager::Change::language, LocalizationManager::Change::activeBundle}));
    EXPECT_EQ(m_defaults.string("app.language"), "en");
    EXPECT_EQ(manager.string("title"), "Title");

    changes.clear();
    // Changes the store behind the manager's back. Setting the language it already has then sends
    // no notice, yet still restores "en" in the defaults.
    m_defaults.set("app.language", "something else");
    manager.setLanguage(AppLanguage::english);
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(m_defaults.string("app.language"), "en");  // written again
}

TEST_F(LocalizationManagerTest, SystemLanguageOfABundleWithoutLanguagesIsEnglish)
{
    std::filesystem::create_directories(m_home.file("Bare.bundle"));
    const Bundle bare = *Bundle::open(m_home.file("Bare.bundle"));
    // With no language folder to choose from, "en" is still returned as a fixed fallback, and
    // lookups then give back the key.
    EXPECT_EQ(LocalizationManager::systemLocalization(bare), "en");
    m_defaults.set("app.language", "system");
    const LocalizationManager manager(bare, "app.language", m_defaults);
    EXPECT_EQ(manager.string("title"), "title");

    // No French table exists, so the second entry decides. Korean wins over the English fallback
    // because it is a stated preference.
    m_home.setEnv("LANGUAGE", "fr:ko");
    EXPECT_EQ(LocalizationManager::systemLocalization(bundle()), "ko");
    writeTestFile(m_home.file("DeKo.bundle/ko.lproj/Localizable.strings"), "\"a\" = \"b\";");
    writeTestFile(m_home.file("DeKo.bundle/de.lproj/Localizable.strings"), "\"a\" = \"b\";");
    m_home.setEnv("LANGUAGE", "fr");
    // The C locale names no language, which leaves French as the only preference set here.
    m_home.setEnv("LC_ALL", "C");
    // Nothing fits: the first language.
    EXPECT_EQ(LocalizationManager::systemLocalization(*Bundle::open(m_home.file("DeKo.bundle"))), "de");
}
