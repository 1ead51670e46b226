/*
 * Checks which language codes are drawn from an environment map passed in directly, so the
 * machine's own locale plays no part.
 */
#include "LocalizationKit/PreferredLanguages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace LocalizationKit;

TEST(PreferredLanguagesTest, ReadsTheLocaleVariablesInPriorityOrder)
{
    struct EnvironmentCase {
        PlatformKit::EnvironmentMap environment;
        std::vector<std::string> expected;
    };
    // Region, encoding and modifier are cut off and repeats dropped: "ko:en_US:ko_KR" gives ko,
    // en. An empty LC_ALL counts as unset, and C or POSIX names no language.
    const std::vector<EnvironmentCase> cases = {
        {{{"LANG", "ko_KR.UTF-8"}}, {"ko"}},
        {{{"LANGUAGE", "ko:en_US:ko_KR"}, {"LANG", "en_US.UTF-8"}}, {"ko", "en"}},
        {{{"LC_ALL", "en_GB.UTF-8"}, {"LC_MESSAGES", "ko_KR"}, {"LANG", "de_DE"}}, {"en"}},
        {{{"LC_MESSAGES", "ko_KR@euro"}, {"LANG", "de_DE"}}, {"ko"}},
        {{{"LC_ALL", ""}, {"LANG", "zh-Hant-TW"}}, {"zh"}},
        {{{"LANG", "C.UTF-8"}}, {}},
        {{{"LANGUAGE", "::POSIX:"}, {"LANG", "C"}}, {}},
        {{}, {}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(::testing::PrintToString(testCase.environment));
        EXPECT_EQ(PreferredLanguages::fromEnvironment(testCase.environment), testCase.expected);
    }
}
