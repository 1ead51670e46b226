/*
 * Checks the app's text lookup with a bundle that has a Korean and an English table. Choosing a
 * language first announces the coming change, then hands it to the manager, which stores it in the
 * defaults and reports it if it is new. Lookups then use the table of the chosen language, and
 * format() fills the slots of what was found.
 */
#include "LocalizationKit/AppLocalization.h"

#include "LocalizationKit/CommonL10n.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace LocalizationKit;
using TestSupport::TempHome;
using TestSupport::writeTestFile;

namespace {

class AppLocalizationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeTestFile(m_bundlePath + "/ko.lproj/Localizable.strings",
                      "\"greet\" = \"%@님, 카드 %d장\";\n\"common.commonSave\" = \"저장\";");
        writeTestFile(m_bundlePath + "/en.lproj/Localizable.strings", "\"greet\" = \"%@, %d cards\";");
    }

    // Comes first because m_bundlePath is built from it.
    TempHome m_home;
    std::string m_bundlePath = m_home.file("App_Texts.bundle");
    PlatformKit::UserDefaults m_defaults{PlatformKit::UserDefaults::standardDomain};
};

}  // namespace

TEST_F(AppLocalizationTest, AnnouncesEveryLanguageChoiceBeforeTheManagerTakesIt)
{
    AppLocalization localization(*Bundle::open(m_bundlePath), "app.language", m_defaults);
    std::vector<std::string> events;
    // The callback reads the language while the old one is still in force, so the first choice is
    // recorded as "will:system".
    localization.setWillChangeCallback([&] {
        events.push_back(std::string("will:") + std::string(rawValue(localization.language())));
    });
    localization.manager().setChangeCallback([&](LocalizationManager::Change change) {
        if (change == LocalizationManager::Change::language) {
            events.push_back(std::string("did:") + std::string(rawValue(localization.language())));
        }
    });

    localization.setLanguage(AppLanguage::korean);
    localization.setLanguage(AppLanguage::korean);  // unchanged: still announced
    localization.setLanguage(AppLanguage::english);

    // The repeated choice of Korean adds the second "will:ko" but no "did:ko", since the manager
    // sees no change.
    EXPECT_EQ(events, (std::vector<std::string>{"will:system", "did:ko", "will:ko", "will:ko", "did:en"}));
    EXPECT_EQ(m_defaults.string("app.language"), "en");
}

TEST_F(AppLocalizationTest, FillsSlotsOfTheFoundTextOrOfTheKeyItself)
{
    AppLocalization localization(*Bundle::open(m_bundlePath), "app.language", m_defaults);
    localization.setLanguage(AppLanguage::korean);

    // Values go into the slots in order. With too few, the remaining slot stays as written (%d
    // below). An unknown key serves as its own template, and a value without a slot, such as 1.5
    // for "plain.key", is dropped.
    EXPECT_EQ(localization.format("greet", "민지", 3), "민지님, 카드 3장");
    EXPECT_EQ(localization.string("greet", {"민지"}), "민지님, 카드 %d장");
    EXPECT_EQ(localization.format("missing %@ and %@", "a", true), "missing a and true");
    EXPECT_EQ(localization.format("plain.key", 1.5), "plain.key");
    EXPECT_EQ(localization.string(CommonL10n::commonSave), "저장");

    localization.setLanguage(AppLanguage::english);
    EXPECT_EQ(localization.format("greet", std::string("Minji"), 2u), "Minji, 2 cards");
}
