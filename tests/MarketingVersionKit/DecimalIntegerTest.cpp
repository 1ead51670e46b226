/*
 * Checks that text becomes a 64-bit integer only when the whole of it is an optional sign followed
 * by decimal digits.
 */
#include "MarketingVersionKit/DecimalInteger.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace MarketingVersionKit;

TEST(DecimalIntegerTest, ReadsOnlyPlainSignedDecimals)
{
    // The limits differ by sign: 9223372036854775808 is one past INT64_MAX and must give nothing
    // instead of wrapping, while the same digits after a minus are exactly INT64_MIN. Leading
    // zeros are allowed.
    const std::vector<std::pair<std::string, std::optional<std::int64_t>>> cases = {
        {"42", 42},
        {"+42", 42},
        {"-1", -1},
        {"007", 7},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"+-1", std::nullopt},
        {"++1", std::nullopt},
        {" 1", std::nullopt},
        {"12 ", std::nullopt},
        {"1.5", std::nullopt},
        {"1e3", std::nullopt},
        {"0x10", std::nullopt},
        {"abc", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE("\"" + text + "\"");
        EXPECT_EQ(parseDecimalInt64(text), expected);
    }
}
