#include "MarketingVersionKit/BuildNumber.h"

#include <gtest/gtest.h>

#include <string>

using namespace MarketingVersionKit;

TEST(BuildNumberTest, OrdersIntegersAndDottedNumbersAndNeverCountsOtherTextsNewer)
{
    const struct {
        std::string candidate;
        std::string reference;
        bool newer;
    } cases[] = {
        // Integers by value.
        {"12", "9", true},
        {"9", "12", false},
        {"+5", "5", false},
        {"5", "+5", false},
        {"-1", "-2", true},
        {"9223372036854775807", "9223372036854775806", true},
        // Dotted numbers part by part.
        {"1.10", "1.9", true},
        {"1.9", "1.10", false},
        {"2.0.1", "2.0", true},
        {"2.0", "2.0.1", false},
        {"1.0", "1", false},
        {"1", "1.0", false},
        {"1.01", "1.1", false},
        {"12", "1.9", true},
        {"1.9", "12", false},
        {"1.99999999999999999999", "1.99999999999999999998", true},
        {"99999999999999999999", "9", true},  // beyond 64 bits, still a number
        // What is no number is never newer; a number is newer than it.
        {"99a", "100", false},
        {"100", "99a", true},
        {"1.10b", "1.9b", false},
        {"1..2", "1.1", false},  // an empty part
        {"1.1", "1..2", true},
        {"B", "a", false},
        {"a", "B", false},
        {"2", "", true},
        {"", "2", false},
        {"", "", false},
        {"beta", "beta", false},
        {"beta2", "beta", false},
        {"caf\u00e9", "cafe\u0301", false},
        // A signed integer against a dotted number: text order.
        {"1.2", "-1", true},
        {"-1", "1.2", false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.candidate + " against " + testCase.reference);
        EXPECT_EQ(BuildNumber::isNewer(testCase.candidate, testCase.reference), testCase.newer);
    }
}
