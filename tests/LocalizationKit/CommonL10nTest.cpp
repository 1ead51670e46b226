/*
 * Checks the table of common text keys in three steps: the keys themselves, the way back from a
 * raw string to its key, and the texts behind them. The first two tests need no files. The last
 * opens the built bundle, walks the whole key list once per language through one manager, and then
 * asks the stateless lookup for texts with the same defaults and bundle.
 */
#include "LocalizationKit/CommonL10n.h"

#include "LocalizationKit/CLILocalization.h"
#include "LocalizationKit/LocalizationManager.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace LocalizationKit;
using TestSupport::TempHome;

TEST(CommonL10nTest, ListsTwoHundredDistinctKeysInDeclarationOrder)
{
    // Stops the test on a wrong size, because the index 45 below needs that many entries. The
    // three fixed positions catch a key moved or swapped while the total stays 200.
    ASSERT_EQ(allCommonL10n.size(), 200U);
    EXPECT_EQ(allCommonL10n.front(), CommonL10n::commonCancel);
    EXPECT_EQ(allCommonL10n[45], CommonL10n::nameRequired);
    EXPECT_EQ(allCommonL10n.back(), CommonL10n::contentWorkRemainingCatalog);
    EXPECT_EQ(rawValue(CommonL10n::commonCancel), "common.commonCancel");
    EXPECT_EQ(rawValue(CommonL10n::commonOK), "common.commonOK");
    EXPECT_EQ(rawValue(CommonL10n::contentWorkRemainingCatalog), "common.contentWorkRemainingCatalog");

    std::set<std::string> seen;
    for (const CommonL10n key : allCommonL10n) {
        const std::string raw(rawValue(key));
        SCOPED_TRACE(raw);
        EXPECT_TRUE(raw.starts_with("common.")) << raw;
        EXPECT_TRUE(seen.insert(raw).second) << "duplicate key";
        EXPECT_EQ(commonL10nFromRaw(raw), key);  // every key round-trips to its own case
    }
}

TEST(CommonL10nTest, FromRawAcceptsOnlyTheExactKeys)
{
    // Near misses: wrong case, no prefix, a trailing space, nothing at all, the prefix alone and a
    // foreign prefix. Matching must neither trim nor fold case.
    for (const char* raw : {"common.CommonCancel", "commonCancel", "common.commonCancel ", "", "common.",
                            "action.commonCancel", "common.commonok"}) {
        SCOPED_TRACE(raw);
        EXPECT_EQ(commonL10nFromRaw(raw), std::nullopt);
    }
}

TEST(CommonL10nTest, EveryKeyHasKoreanAndEnglishTexts)
{
    // Declared first, so it is destroyed last, after the defaults and the manager.
    TempHome home;
    const auto bundle = Bundle::open(LOCALIZATION_BUNDLE_DIR);
    ASSERT_TRUE(bundle);
    PlatformKit::UserDefaults defaults(PlatformKit::UserDefaults::standardDomain);
    LocalizationManager manager(*bundle, "app.language", defaults);

    std::set<std::string> korean;
    manager.setLanguage(AppLanguage::korean);
    for (const CommonL10n key : allCommonL10n) {
        const std::string text = manager.string(key);
        SCOPED_TRACE(rawValue(key));
        // A lookup that finds nothing returns the key, so a text equal to its key means a missing
        // entry.
        EXPECT_NE(text, rawValue(key)) << "no Korean text";
        korean.insert(text);
    }
    manager.setLanguage(AppLanguage::english);
    std::size_t sameInBoth = 0;
    for (const CommonL10n key : allCommonL10n) {
        const std::string text = manager.string(key);
        SCOPED_TRACE(rawValue(key));
        EXPECT_NE(text, rawValue(key)) << "no English text";
        // Adds 1 when this English text occurs anywhere among the Korean ones, not just under the
        // same key.
        sameInBoth += korean.count(text);
    }
    // A text may match only where a word needs no translation.
    EXPECT_LT(sameInBoth, 5U);
    EXPECT_EQ(manager.string(CommonL10n::commonCancel), "Cancel");

    // The stateless lookup takes the same key values.
    defaults.set("app.language", std::string("ko"));
    EXPECT_EQ(CLILocalization::string(CommonL10n::commonCancel, "app.language", defaults, *bundle), "취소");
    // The argument "3" fills the placeholder in the text.
    EXPECT_EQ(CLILocalization::text(CommonL10n::confirmBeforeSaveCount, "app.language", defaults, *bundle, {"3"}),
              "3개 항목을 저장하기 전에 확인");
}
