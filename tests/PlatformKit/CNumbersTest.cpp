/*
 * Checks that parseCLocaleDouble reads a whole text as one number or refuses it, with a point as
 * the decimal mark whatever locale the process has set.
 */
#include "PlatformKit/CNumbers.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

using namespace PlatformKit;

TEST(CNumbersTest, ReadsWholeTextsByTheCLocale)
{
    // The last row has an explicit length of 3 so that its zero byte stays in the text; a reader
    // that stopped there would accept it as 1.
    const std::vector<std::pair<std::string, std::optional<double>>> cases = {
        {"12.50", 12.5}, {"1e3", 1000}, {"-7", -7}, {"+0.5", 0.5}, {"0x10", 16}, {"12.5 ", std::nullopt},
        {" 12.5", std::nullopt}, {"₩12", std::nullopt}, {"", std::nullopt}, {"1,5", std::nullopt},
        {std::string("1\0" "2", 3), std::nullopt},
    };
    // A decimal comma locale, where installed, must not change the reading.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // The pointer from setlocale may be overwritten by the next call, so the name is copied before
    // the locale changes.
    const std::string saved = previous ? previous : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(parseCLocaleDouble(text), expected);
    }
    EXPECT_TRUE(std::isinf(*parseCLocaleDouble("-inf")));
    EXPECT_TRUE(std::isnan(*parseCLocaleDouble("nan")));
    // The locale belongs to the whole process, so later tests would inherit the decimal comma
    // without this.
    std::setlocale(LC_NUMERIC, saved.c_str());
}
