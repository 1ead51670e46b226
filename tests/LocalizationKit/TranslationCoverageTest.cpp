/*
 * Checks the notice shown while some UI labels still lack a translation, and the count it is built
 * from. One test runs a table of counts, language settings and preferred languages through the
 * notice; the other fixes what a negative count turns into.
 */
#include "LocalizationKit/TranslationCoverage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace LocalizationKit;

TEST(TranslationCoverageTest, NoticeFollowsCountAndLanguage)
{
    const std::string koreanOne = "일부 화면 문구는 아직 번역이 연결되어 있지 않습니다. 언어를 바꿔도 그대로일 수 있습니다.";
    const std::string englishOne =
        "Some UI labels are not wired for translation yet. Switching language may not change every string.";
    struct NoticeCase {
        long long count;
        AppLanguage shown;
        std::vector<std::string> preferred;
        std::optional<std::string> expected;
    };
    // Under system the first preferred language decides: en-GB before ko gives English, and an
    // empty list falls back to English. An explicit language ignores the list. A count of 0 gives
    // no notice, and 1 has a sentence without a number.
    const std::vector<NoticeCase> cases = {
        {0, AppLanguage::korean, {}, std::nullopt},
        {0, AppLanguage::english, {}, std::nullopt},
        {1, AppLanguage::english, {"ko"}, englishOne},
        {12, AppLanguage::english, {},
         "12 UI labels are not wired for translation yet. Switching language may not change every string."},
        {1, AppLanguage::korean, {"en"}, koreanOne},
        {3, AppLanguage::korean, {},
         "일부 화면 문구 3개는 아직 번역이 연결되어 있지 않습니다. 언어를 바꿔도 그대로일 수 있습니다."},
        {1, AppLanguage::system, {"ko-KR"}, koreanOne},
        {1, AppLanguage::system, {"en-GB", "ko"}, englishOne},
        {1, AppLanguage::system, {}, englishOne},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(std::to_string(testCase.count) + " " + std::string(rawValue(testCase.shown)));
        EXPECT_EQ(TranslationCoverage(testCase.count).notice(testCase.shown, testCase.preferred), testCase.expected);
    }
}

TEST(TranslationCoverageTest, NegativeCountIsComplete)
{
    // The count is clamped rather than kept, so -3 compares equal to a coverage that was complete
    // from the start.
    const TranslationCoverage clamped(-3);
    EXPECT_EQ(clamped.hardcodedUICount, 0);
    EXPECT_TRUE(clamped.isComplete());
    EXPECT_EQ(clamped, TranslationCoverage::complete());
    EXPECT_TRUE(TranslationCoverage(2).isIncomplete());
}
