#include "MarketingVersionKit/BuildNumber.h"

#include <gtest/gtest.h>

#include <string>

using namespace MarketingVersionKit;

TEST(BuildNumberTest, OrdersBuildsByRunsOfDigitsAndOfOtherText)
{
    const struct {
        std::string candidate;
        std::string reference;
        bool newer;
    } cases[] = {
        // Digit runs by value, of any length.
        {"12", "9", true},
        {"9", "12", false},
        {"9223372036854775807", "9223372036854775806", true},
        {"99999999999999999999", "9", true},
        {"1.99999999999999999999", "1.99999999999999999998", true},
        {"010", "9", true},
        {"1.01", "1.1", false},
        {"1.1", "1.01", false},
        {"1.10", "1.9", true},
        {"1.9", "1.10", false},
        {"12", "1.9", true},
        {"1.9", "12", false},
        // Letters no longer keep a build from being newer, nor make one newer.
        {"100", "99a", true},
        {"99a", "100", false},
        {"2.0b1", "1", true},
        {"1", "2.0b1", false},
        {"3", "2.0b1", true},
        {"2.0b1", "3", false},
        {"1.0b4", "1.0b3", true},
        {"1.0b3", "1.0b4", false},
        {"1.0rc1", "1.0b9", true},
        {"1.10b", "1.9b", true},
        {"10a", "2", true},
        {"a", "B", true},
        {"B", "a", false},
        {"caf\u00e9", "cafe\u0301", false},
        {"cafe\u0301", "caf\u00e9", false},
        // Where one build ends.
        {"2.0.1", "2.0", true},
        {"2.0", "2.0.1", false},
        {"1.0", "1", false},
        {"1", "1.0", false},
        {"1.0b1", "1.0b", true},
        {"1.0", "1.0b1", true},
        {"1.0b1", "1.0", false},
        {"2", "", true},
        {"", "2", false},
        {"beta", "", false},
        {"", "beta", false},
        {"", "", false},
        {"beta", "beta", false},
        // A digit run against other text has no order: neither is newer.
        {"+101", "100", false},
        {"100", "+101", false},
        {"+5", "5", false},
        {"5", "+5", false},
        {"1.2", "-1", false},
        {"-1", "1.2", false},
        {"v3", "2", false},
        {"2", "v3", false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.candidate + " against " + testCase.reference);
        EXPECT_EQ(BuildNumber::isNewer(testCase.candidate, testCase.reference), testCase.newer);
    }
}
