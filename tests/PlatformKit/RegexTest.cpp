/*
 * Checks Regex, whose firstMatch() gives the groups of the leftmost match or nothing, and
 * firstCaptureGroup(), which folds every failure into an absent result where the Regex constructor
 * throws RegexError.
 */
#include "PlatformKit/Regex.h"

#include <gtest/gtest.h>

#include <string>

using PlatformKit::Regex;
using PlatformKit::RegexError;

TEST(RegexTest, FirstMatchGivesEveryGroup)
{
    const Regex regex(R"(([^/\s]+)\.(bundle)|(x))");
    const auto match = regex.firstMatch("from /a/b/Zelm_Kit.bundle then other.bundle");
    ASSERT_TRUE(match);
    // Index 0 is the whole match and the pattern has three groups, so the size is 4 even when a
    // group stays unused.
    ASSERT_EQ(match->size(), 4u);
    EXPECT_EQ((*match)[0], "Zelm_Kit.bundle");
    EXPECT_EQ((*match)[1], "Zelm_Kit");
    EXPECT_EQ((*match)[3], std::nullopt);  // the other branch took no part
    EXPECT_EQ(regex.firstMatch("nothing here"), std::nullopt);
}

TEST(RegexTest, WorksOnUtf8AndRejectsBadPatterns)
{
    // The capture must hold whole multi-byte characters and end at the next space.
    const Regex regex("설치 (\\S+)");
    const auto match = regex.firstMatch("앞 설치 번들.app 뒤");
    ASSERT_TRUE(match);
    EXPECT_EQ((*match)[1], "번들.app");
    EXPECT_THROW(Regex("(unclosed"), RegexError);
    EXPECT_THROW(Regex("[z-a]"), RegexError);
}

TEST(RegexTest, FirstCaptureGroupIsAbsentForEveryFailure)
{
    // The first match is "abbbc", so the result is "bbb" and not the "b" of the later "abc".
    EXPECT_EQ(PlatformKit::firstCaptureGroup("a(b+)c", "xxabbbcabc"), "bbb");
    EXPECT_EQ(PlatformKit::firstCaptureGroup("a(b+)c", "ac"), std::nullopt);
    EXPECT_EQ(PlatformKit::firstCaptureGroup("a(b)?c", "ac"), std::nullopt);  // the group took no part
    EXPECT_EQ(PlatformKit::firstCaptureGroup("abc", "abc"), std::nullopt);    // no group at all
    EXPECT_EQ(PlatformKit::firstCaptureGroup("(a", "a"), std::nullopt);       // does not compile
}
