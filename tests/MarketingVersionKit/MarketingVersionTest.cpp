/*
 * Checks the rules for marketing versions: parsing three numbers, and the reasons for refusing a
 * version by itself, against the installed one and against the published feed. The refusal
 * functions share one convention: an empty result means no objection, and otherwise the result is
 * the complete Korean message, which the tests compare word for word. The last test covers reading
 * the short version out of a property list.
 */
#include "MarketingVersionKit/MarketingVersion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace MarketingVersionKit;
using MarketingVersion::Triple;

TEST(MarketingVersionTest, ParsesExactlyThreeCanonicalNumbers)
{
    // A part must be written the way the number itself prints, so 01, +1 and -0 are refused while
    // -2 passes. Blanks are not trimmed here, and a part too large for an integer gives nothing
    // instead of a wrapped value.
    const std::vector<std::pair<std::string, std::optional<Triple>>> cases = {
        {"1.2.3", Triple{1, 2, 3}}, {"1.-2.3", Triple{1, -2, 3}}, {"0.0.0", Triple{0, 0, 0}},
        {"1.2", std::nullopt},      {"1.2.3.4", std::nullopt},   {"1..3", std::nullopt},
        {"1.2.x", std::nullopt},    {"01.2.3", std::nullopt},    {"+1.2.3", std::nullopt},
        {" 1.2.3", std::nullopt},   {"1.2.3 ", std::nullopt},    {"1.2.99999999999999999999", std::nullopt},
        {"", std::nullopt},         {"1.2.-0", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(MarketingVersion::parse(text), expected);
    }
}

TEST(MarketingVersionTest, RefuseReasonTable)
{
    // Every refusal in the table ends with this same hint, so a change to its wording is made
    // once.
    const std::string fix = " ordwin set-version <앱dir> 1.0.0";
    // The specific reasons come before the general one: 1.0 and 0 do not have three parts either,
    // but are reported as placeholder and development version. Only 2.0 reaches the message about
    // the form. Surrounding blanks are trimmed first, so "  1.4.2 \n" passes.
    const std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> cases = {
        {std::nullopt, "마케팅 버전이 비어 있다." + fix},
        {" \n", "마케팅 버전이 비어 있다." + fix},
        {"1.0", "마케팅 버전 1.0 은 자리표기다 (1.00)." + fix},
        {" 1.00 ", "마케팅 버전 1.00 은 자리표기다 (1.00)." + fix},
        {"0.9.1", "마케팅 버전 0.9.1 은 개발 자리다. 승격하지 않는다." + fix},
        {"0", "마케팅 버전 0 은 개발 자리다. 승격하지 않는다." + fix},
        {"2.0", "마케팅 버전 2.0 은 X.Y.Z 숫자 세 칸이 아니다." + fix},
        {"  1.4.2 \n", std::nullopt},
    };
    for (const auto& [version, expected] : cases) {
        SCOPED_TRACE(version.value_or("(absent)"));
        EXPECT_EQ(MarketingVersion::refuseReason(version), expected);
    }
    // 2.0 is refused above for its form only, so the narrower placeholder rule must stay silent
    // about it.
    EXPECT_EQ(MarketingVersion::placeholderReason("2.0"), std::nullopt);
}

TEST(MarketingVersionTest, InstalledAndStaleRules)
{
    // Parts compare as numbers: 4 is less than 10, so 1.4.0 is refused, whereas a text comparison
    // would put it after 1.10.0. The message shows the installed version trimmed.
    EXPECT_EQ(MarketingVersion::refuseIfNotAscending("1.4.0", " 1.10.0 "),
              "설치본 마케팅 1.10.0 보다 작다(스테이지 1.4.0). 마케팅 버전은 되돌릴 수 없다.");
    EXPECT_EQ(MarketingVersion::refuseIfNotAscending("1.10.0", "1.4.0"), std::nullopt);
    EXPECT_EQ(MarketingVersion::refuseIfNotAscending("1.4.0", "1.4.0"), std::nullopt);
    // With a blank or absent installed version, or a staged one that does not parse, there is
    // nothing to compare and so no refusal.
    EXPECT_EQ(MarketingVersion::refuseIfNotAscending("1.4.0", " "), std::nullopt);
    EXPECT_EQ(MarketingVersion::refuseIfNotAscending("1.4.0", std::nullopt), std::nullopt);
    EXPECT_EQ(MarketingVersion::refuseIfNotAscending("x", "2.0.0"), std::nullopt);

    // Refuses only when both conditions hold, the same version after trimming and a newer source;
    // each of the next lines takes away one of the conditions.
    EXPECT_EQ(MarketingVersion::refuseIfSameWhileSourceStale(" 1.2.0", "1.2.0", true),
              "소스가 설치본보다 최신인데 마케팅 1.2.0 이 같다. 스토어/외부 표시를 올릴 때만 set-version. "
              "로컬 freshness ship 은 epoch 만 올린다.");
    EXPECT_EQ(MarketingVersion::refuseIfSameWhileSourceStale("1.2.0", "1.2.0", false), std::nullopt);
    EXPECT_EQ(MarketingVersion::refuseIfSameWhileSourceStale("1.2.1", "1.2.0", true), std::nullopt);
    EXPECT_EQ(MarketingVersion::refuseIfSameWhileSourceStale("1.2.0", "", true), std::nullopt);
}

TEST(MarketingVersionTest, PublishedFeedTable)
{
    // An equal build is already refused, and "+7" against " +9 " is reported as 7 and 9, so the
    // message prints the parsed numbers. A build that is no number, "beta" or empty, raises no
    // objection. In the last row the higher build 200 does not help: the lower marketing version
    // refuses, and its message contains the one from the installed-version rule.
    const struct {
        const char* stagedMarketing;
        const char* stagedBuild;
        const char* publishedMarketing;
        const char* publishedBuild;
        std::optional<std::string> expected;
    } cases[] = {
        {"1.2.0", "120", "1.2.0", "120", "공개 Fennex 피드 빌드 120 보다 새지 않다(스테이지 120)."},
        {"1.2.0", "121", "1.2.0", "120", std::nullopt},
        {"1.2.0", "+7", "1.2.0", " +9 ", "공개 Fennex 피드 빌드 9 보다 새지 않다(스테이지 7)."},
        {"1.2.0", "5", "1.2.0", "beta", std::nullopt},
        {"1.2.0", "", "1.2.0", "5", std::nullopt},
        {"1.2.0", "200", "1.10.0", "100",
         "공개 Fennex 피드(1.10.0 / 100)보다 마케팅이 작다. 설치본 마케팅 1.10.0 보다 작다(스테이지 1.2.0). "
         "마케팅 버전은 되돌릴 수 없다."},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(std::string(testCase.stagedBuild) + " vs " + testCase.publishedBuild);
        EXPECT_EQ(MarketingVersion::refuseIfBehindPublished(testCase.stagedMarketing, testCase.stagedBuild,
                                                            testCase.publishedMarketing, testCase.publishedBuild),
                  testCase.expected);
    }
}

TEST(MarketingVersionTest, ShortVersionOfAPropertyList)
{
    // Wraps a body in a minimal property list, so each case differs only in what the root holds.
    const auto plist = [](const std::string& body) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body + "</plist>";
    };
    EXPECT_EQ(MarketingVersion::shortVersion(plist("<dict><key>CFBundleShortVersionString</key><string> 2.3.4\n</string></dict>")),
              "2.3.4");
    EXPECT_EQ(MarketingVersion::shortVersion(plist("<dict><key>CFBundleShortVersionString</key><string>  </string></dict>")),
              std::nullopt);
    // The value must be a string element; a real number under the right key counts as no version.
    EXPECT_EQ(MarketingVersion::shortVersion(plist("<dict><key>CFBundleShortVersionString</key><real>2.3</real></dict>")),
              std::nullopt);
    EXPECT_EQ(MarketingVersion::shortVersion(plist("<array><string>2.3.4</string></array>")), std::nullopt);
    EXPECT_EQ(MarketingVersion::shortVersion("not a property list"), std::nullopt);
}
