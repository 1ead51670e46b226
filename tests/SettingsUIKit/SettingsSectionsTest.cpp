/*
 * Checks the plain values behind the settings screens without opening a window. Most tests build a
 * value in place, ask it for its rows, labels, order or notice, and compare the answer with
 * literal text. The About test also goes through disk: it writes a property list into a temporary
 * home, opens the folder as a bundle and reads the values back from it. The tests share no state,
 * so their order does not matter.
 */
#include "SettingsUIKit/AboutSection.h"
#include "SettingsUIKit/LanguageSettingsSection.h"
#include "SettingsUIKit/SettingsUIStrings.h"
#include "SettingsUIKit/StandardSettingsForm.h"
#include "SettingsUIKit/TenantSwitcher.h"

#include "TempHome.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/PropertyList.h"

#include <gtest/gtest.h>

using namespace SettingsUIKit;
using LocalizationKit::AppLanguage;
using LocalizationKit::TranslationCoverage;

TEST(SettingsSectionsTest, PickerOffersThreeLabelledLanguagesAndANoticeForTheSelection)
{
    const LanguageSettingsSection section{"언어", &SettingsUIStrings::languageLabel, TranslationCoverage(110)};
    EXPECT_EQ(section.options(), (std::vector<LanguageSettingsSection::Option>{
                                     {AppLanguage::system, "System"},
                                     {AppLanguage::korean, "한국어"},
                                     {AppLanguage::english, "English"}}));
    // The preferred list names the other language here, so a match shows that an explicit choice
    // wins over the list.
    EXPECT_EQ(section.notice(AppLanguage::korean, {"en"}),
              "일부 화면 문구 110개는 아직 번역이 연결되어 있지 않습니다. 언어를 바꿔도 그대로일 수 있습니다.");
    EXPECT_EQ(section.notice(AppLanguage::english, {"ko"}),
              "110 UI labels are not wired for translation yet. Switching language may not change every string.");
    // Only the system choice looks at the preferred languages: "ko-KR" counts as Korean in spite
    // of its region part, and an empty list ends in English.
    EXPECT_EQ(section.notice(AppLanguage::system, {"ko-KR"}), section.notice(AppLanguage::korean, {}));
    EXPECT_EQ(section.notice(AppLanguage::system, {}), section.notice(AppLanguage::english, {}));

    // Absent coverage and complete coverage both end without a notice, so a caller cannot tell the
    // two apart by the notice alone.
    const LanguageSettingsSection none{"Language", {}, std::nullopt};
    EXPECT_EQ(none.notice(AppLanguage::korean, {}), std::nullopt);
    EXPECT_EQ(none.options().size(), 3u);  // the standard labels without a label function
    const LanguageSettingsSection complete{"Language", {}, TranslationCoverage::complete()};
    EXPECT_EQ(complete.notice(AppLanguage::english, {}), std::nullopt);
}

TEST(SettingsSectionsTest, AboutValuesComeFromTextEntriesOfTheBundle)
{
    struct Case {
        const char* name;
        nlohmann::json info;
        std::string appName;
        std::string version;
        std::optional<std::string> idLine;  // with showBundleID true
    };
    // The app name falls from display name to bundle name to "App", and each missing version part
    // becomes 0. In the last row the display name 3 and the version 1.5 are numbers, so they are
    // skipped and not turned into text, and the empty identifier counts as none.
    const std::vector<Case> cases = {
        {"all present",
         {{"CFBundleDisplayName", "Dorvale"}, {"CFBundleName", "dorvale"}, {"CFBundleShortVersionString", "1.4.0"},
          {"CFBundleVersion", "27"}, {"CFBundleIdentifier", "net.kelvane.dorvale"}},
         "Dorvale", "v1.4.0 (27)", "net.kelvane.dorvale"},
        {"name fallback, no versions", {{"CFBundleName", "Tool"}}, "Tool", "v0 (0)", std::nullopt},
        {"non-text entries count as missing",
         {{"CFBundleDisplayName", 3}, {"CFBundleShortVersionString", 1.5}, {"CFBundleIdentifier", ""}}, "App",
         "v0 (0)", std::nullopt},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        TestSupport::TempHome home;
        PlatformKit::createDirectories(home.file("X.app/Contents/MacOS"));
        PlatformKit::writePropertyList(home.file("X.app/Contents/Info.plist"), testCase.info);
        const auto bundle = LocalizationKit::Bundle::open(home.file("X.app"));
        ASSERT_TRUE(bundle);
        const AboutSection shown = AboutSection::fromBundle(*bundle, true);
        EXPECT_EQ(shown.appName, testCase.appName);
        EXPECT_EQ(shown.versionLine(), testCase.version);
        EXPECT_EQ(shown.bundleIDLine(), testCase.idLine);
        // Turning the flag off hides the identifier line even for the row whose bundle has one.
        EXPECT_EQ(AboutSection::fromBundle(*bundle, false).bundleIDLine(), std::nullopt);
    }
    // The two %@ marks are filled in order, first the version "2", then the build "9".
    EXPECT_EQ((AboutSection{"A", "2", "9", "id", true}.versionLine("%@ 버전, 빌드 %@")), "2 버전, 빌드 9");
}

TEST(SettingsSectionsTest, FormSectionsKeepTheirOrder)
{
    using enum StandardSettingsForm::Section;
    struct Case {
        StandardSettingsForm::Inputs inputs;
        std::vector<StandardSettingsForm::Section> expected;
    };
    // The five flags are About, a language title, a language binding, launch at login and the
    // footer. A picker needs both title and binding; together with launch at login it becomes the
    // one section languageAndLaunch, otherwise each stands alone. The app's own content is in the
    // result for every row, even when all flags before the footer are false.
    const std::vector<Case> cases = {
        {{true, true, true, true, true}, {about, languageAndLaunch, appContent, footer}},
        {{false, true, true, false, false}, {language, appContent}},
        {{true, true, false, true, false}, {about, launchAtLogin, appContent}},  // no binding: no picker
        {{true, false, true, false, false}, {about, appContent}},               // no title: no picker
        {{false, false, false, false, true}, {appContent, footer}},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(StandardSettingsForm::sections(testCase.inputs), testCase.expected);
    }

    StandardSettingsForm::FooterConsumed consumed;
    EXPECT_FALSE(consumed.value());
    consumed.report(true);
    consumed.report(false);  // a later form without the footer does not undo it
    EXPECT_TRUE(consumed.value());
}

TEST(SettingsSectionsTest, TenantSwitcherPutsTheDefaultEntryFirst)
{
    const TenantSwitcher switcher{"Tenant", "기본", {"acme", "globex"}};
    // The default entry is stored as empty text, while a tenant's name serves as both its stored
    // value and its title.
    EXPECT_EQ(switcher.entries(),
              (std::vector<TenantSwitcher::Entry>{{"", "기본"}, {"acme", "acme"}, {"globex", "globex"}}));
    EXPECT_EQ(switcher.titleFor(""), "기본");
    EXPECT_EQ(switcher.titleFor("globex"), "globex");
    // An unknown tenant has no title at all; it does not fall back to the default entry.
    EXPECT_EQ(switcher.titleFor("other"), std::nullopt);
    EXPECT_EQ((TenantSwitcher{"Tenant", "Default", {}}.entries()), (std::vector<TenantSwitcher::Entry>{{"", "Default"}}));
}
