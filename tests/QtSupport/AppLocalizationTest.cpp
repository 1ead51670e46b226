/*
 * Checks that choosing a language sends its signals in the right order, stores the choice and
 * switches the texts that are looked up. Each test gets a fresh bundle on disk with one Korean and
 * one English text, and opens it itself.
 */
#include "QtSupport/AppLocalization.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <QObject>

#include <string>
#include <vector>

using namespace Dorvale;
using TestSupport::TempHome;
using TestSupport::writeTestFile;

namespace {

class AppLocalizationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SetUp runs before the test body, so both language folders exist when the bundle is
        // opened.
        writeTestFile(m_bundlePath + "/ko.lproj/Localizable.strings", "\"greet\" = \"%@님, 카드 %d장\";");
        writeTestFile(m_bundlePath + "/en.lproj/Localizable.strings", "\"greet\" = \"%@, %d cards\";");
    }

    // Declared first because the bundle path is built from it.
    TempHome m_home;
    std::string m_bundlePath = m_home.file("App_Texts.bundle");
    PlatformKit::UserDefaults m_defaults{PlatformKit::UserDefaults::standardDomain};
};

}  // namespace

TEST_F(AppLocalizationTest, SignalsWillChangeOnEveryChoiceAndChangedOnlyOnARealChange)
{
    AppLocalization localization(*LocalizationKit::Bundle::open(m_bundlePath), "app.language", m_defaults);
    std::vector<std::string> events;
    // The language is read when the signal arrives, so "will:" records the old language and "did:"
    // the new one. The label is captured by value because the returned handler outlives this call.
    const auto record = [&](const char* what) {
        return [&events, &localization, what] { events.push_back(what + localization.language().toStdString()); };
    };
    QObject::connect(&localization, &AppLocalization::languageWillChange, record("will:"));
    QObject::connect(&localization, &AppLocalization::languageChanged, record("did:"));

    EXPECT_TRUE(localization.setLanguage("ko"));
    EXPECT_TRUE(localization.setLanguage("ko"));  // unchanged: announced all the same
    EXPECT_TRUE(localization.setLanguage("en"));
    EXPECT_FALSE(localization.setLanguage("fr"));  // refused before anything is announced

    // Three accepted choices give three "will" entries but only two "did" entries; the refused
    // "fr" leaves no trace.
    EXPECT_EQ(events, (std::vector<std::string>{"will:system", "did:ko", "will:ko", "will:ko", "did:en"}));
    EXPECT_EQ(localization.language(), "en");
    EXPECT_EQ(m_defaults.string("app.language"), "en");
}

TEST_F(AppLocalizationTest, LooksUpAndFillsTextsInTheActiveLanguage)
{
    AppLocalization localization(*LocalizationKit::Bundle::open(m_bundlePath), "app.language", m_defaults);
    int textChanges = 0;
    QObject::connect(&localization, &AppLocalization::textsChanged, [&] { ++textChanges; });

    ASSERT_TRUE(localization.setLanguage("ko"));
    EXPECT_EQ(localization.format("greet", {QStringLiteral("민지"), 3}), QStringLiteral("민지님, 카드 3장"));
    ASSERT_TRUE(localization.setLanguage("en"));
    EXPECT_EQ(localization.format("greet", {QStringLiteral("Minji"), 3}), QStringLiteral("Minji, 3 cards"));
    // One signal for each of the two language changes; looking up texts sends none.
    EXPECT_EQ(textChanges, 2);
    // A key the folder lacks comes back as itself, its slots filled.
    EXPECT_EQ(localization.string("missing.key"), "missing.key");
    EXPECT_EQ(localization.format("%@ left", {QStringLiteral("two")}), "two left");
}
