/*
 * Checks RegularExpression, which finds the matches in a text and gives each group as a byte
 * offset and length into that text. groupText() turns such a range back into text, so it needs the
 * same string that was searched. A bad pattern throws from the constructor, while
 * firstCaptureGroup() returns nothing for it.
 */
#include "PlatformKit/RegularExpression.h"

#include <gtest/gtest.h>

using namespace PlatformKit;

namespace {

TEST(RegularExpressionTest, MatchesAreByteRangesOfTheOriginalText)
{
    const RegularExpression expression(R"((\d+)(x)?)");
    // By bytes, "12" starts at 3, "345x" at 8 and "6" at 15, with the lone 0xFF at 13. The space
    // after \xFF also ends the escape, which would otherwise take in the 6.
    const std::string text = "가12 é345x \xFF 6";
    const std::vector<RegexMatch> found = expression.matches(text);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(RegularExpression::groupText(text, found[0], 0), "12");
    EXPECT_EQ(found[0].groups[0], (TextRange{3, 2})) << "after the three bytes of 가";
    EXPECT_EQ(found[0].groups[2], std::nullopt) << "a group that took no part";
    EXPECT_EQ(RegularExpression::groupText(text, found[1], 0), "345x");
    EXPECT_EQ(RegularExpression::groupText(text, found[1], 2), "x");
    EXPECT_EQ(RegularExpression::groupText(text, found[2], 1), "6") << "an ill-formed byte before it shifts nothing";
    EXPECT_TRUE(RegularExpression("z").matches(text).empty());
}

TEST(RegularExpressionTest, CaseSensitiveAndBadPatternsRefused)
{
    EXPECT_TRUE(RegularExpression("abc").matches("ABC").empty());
    EXPECT_THROW(RegularExpression("(unclosed"), RegexError);
}

TEST(RegularExpressionTest, FirstCaptureGroupIsAbsentForEveryFailure)
{
    EXPECT_EQ(PlatformKit::firstCaptureGroup("a(b+)c", "xxabbbcabc"), "bbb");
    EXPECT_EQ(PlatformKit::firstCaptureGroup("설치 (\\S+)", "앞 설치 번들.app 뒤"), "번들.app");
    EXPECT_EQ(PlatformKit::firstCaptureGroup("a(b+)c", "ac"), std::nullopt);
    EXPECT_EQ(PlatformKit::firstCaptureGroup("a(b)?c", "ac"), std::nullopt);  // the group took no part
    EXPECT_EQ(PlatformKit::firstCaptureGroup("abc", "abc"), std::nullopt);    // no group at all
    EXPECT_EQ(PlatformKit::firstCaptureGroup("(a", "a"), std::nullopt);       // does not compile
}

TEST(RegularExpressionTest, LimitStopsTheSearch)
{
    // Four matches are possible; the limit of 2 ends the search early, and without a limit all
    // four are found.
    EXPECT_EQ(RegularExpression("a").matches("aaaa", 2).size(), 2u);
    EXPECT_EQ(RegularExpression("a").matches("aaaa").size(), 4u);
}

}  // namespace
