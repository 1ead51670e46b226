/*
 * Pins down SemVer as a forgiving parser, an ordering and a range check. Unreadable text does not
 * raise an error but turns into zeros, and the other two tests build on that, since they get
 * nearly all their versions from parse. A change to parsing can therefore show up as a failure in
 * ordering or ranges.
 */
#include "PluginKit/SemVer.h"

#include <gtest/gtest.h>

using namespace PluginKit;

TEST(SemVerTest, ParsesWhatItCanAndZeroesTheRest)
{
    struct Case {
        std::string text;
        SemVer expected;
        std::string printed;
    };
    // White space and the letter v, in either case, go from both ends, which is why "1.0.0-dev"
    // ends up with the tag "de". The first dash after the numbers starts the tag. Empty parts
    // between dots are skipped, so "1..2" is 1.2.0, but an unreadable part keeps its place as 0,
    // so "1.x.3" is 1.0.3. In "1.2.3+build.7" the third part is "3+build", hence 0, and "7" is a
    // fourth part and dropped. A number beyond the signed 64-bit range also becomes 0.
    const Case cases[] = {
        {"", {0, 0, 0, std::nullopt}, "0.0.0"},
        {"   ", {0, 0, 0, std::nullopt}, "0.0.0"},
        {"v", {0, 0, 0, std::nullopt}, "0.0.0"},
        {"2", {2, 0, 0, std::nullopt}, "2.0.0"},
        {"1.5", {1, 5, 0, std::nullopt}, "1.5.0"},
        {"1.2.3.4", {1, 2, 3, std::nullopt}, "1.2.3"},
        {"1..2", {1, 2, 0, std::nullopt}, "1.2.0"},
        {".7.1", {7, 1, 0, std::nullopt}, "7.1.0"},
        {" v1.2.3-beta.2\n", {1, 2, 3, "beta.2"}, "1.2.3-beta.2"},
        {"V1.2.3", {1, 2, 3, std::nullopt}, "1.2.3"},
        {"vv1.2.3VV", {1, 2, 3, std::nullopt}, "1.2.3"},
        {"1.2.3-", {1, 2, 3, std::nullopt}, "1.2.3"},
        {"1.2.3--rc", {1, 2, 3, "-rc"}, "1.2.3--rc"},
        {"-1.2.3", {1, 2, 3, std::nullopt}, "1.2.3"},
        {"--", {0, 0, 0, std::nullopt}, "0.0.0"},
        {"1.0.0-dev", {1, 0, 0, "de"}, "1.0.0-de"},
        {"1.x.3", {1, 0, 3, std::nullopt}, "1.0.3"},
        {"+4.1", {4, 1, 0, std::nullopt}, "4.1.0"},
        {"++4.1", {0, 1, 0, std::nullopt}, "0.1.0"},
        {"1.2.3+build.7", {1, 2, 0, std::nullopt}, "1.2.0"},
        {"1.2.3-beta+exp", {1, 2, 3, "beta+exp"}, "1.2.3-beta+exp"},
        {"9223372036854775807.1", {9223372036854775807, 1, 0, std::nullopt}, "9223372036854775807.1.0"},
        {"9223372036854775808.1", {0, 1, 0, std::nullopt}, "0.1.0"},
        {"latest", {0, 0, 0, std::nullopt}, "0.0.0"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE("'" + item.text + "'");
        const SemVer version = SemVer::parse(item.text);
        EXPECT_EQ(version, item.expected);
        EXPECT_EQ(version.description(), item.printed);
    }
    // Built by hand because parse yields no empty tag: it prints without a dash.
    EXPECT_EQ((SemVer{1, 2, 3, ""}).description(), "1.2.3");
    EXPECT_EQ((SemVer{-1, 0, 0, std::nullopt}).description(), "-1.0.0");
}

TEST(SemVerTest, OrdersNumbersThenTags)
{
    // Each row is strictly below the next.
    const std::string ascending[] = {
        "0.0.0-", "0.0.0", "1.2.3-RC1", "1.2.3-alpha", "1.2.3-alpha.10", "1.2.3-alpha.2", "1.2.3-beta",
        "1.2.3",  "1.2.4-alpha", "1.10.0", "2.0.0",
    };
    // Compares each row with every row, itself included, so all five operators are checked in both
    // directions and must agree. Tags compare as plain text: "RC1" precedes "alpha", and
    // "alpha.10" precedes "alpha.2". Numbers compare by value, so 1.10.0 is above 1.2.4.
    for (std::size_t low = 0; low < std::size(ascending); ++low) {
        for (std::size_t high = 0; high < std::size(ascending); ++high) {
            SCOPED_TRACE(ascending[low] + " vs " + ascending[high]);
            // The lowest row needs an empty tag, which parse would drop, making it equal to the
            // second row.
            const SemVer a = low == 0 ? SemVer{0, 0, 0, ""} : SemVer::parse(ascending[low]);
            const SemVer b = high == 0 ? SemVer{0, 0, 0, ""} : SemVer::parse(ascending[high]);
            EXPECT_EQ(a < b, low < high);
            EXPECT_EQ(a > b, low > high);
            EXPECT_EQ(a <= b, low <= high);
            EXPECT_EQ(a >= b, low >= high);
            EXPECT_EQ(a == b, low == high);
        }
    }
}

TEST(SemVerTest, RangesAreInclusiveAndEmptyBoundsAreNoBounds)
{
    struct Case {
        std::string version;
        std::optional<std::string> min;
        std::optional<std::string> max;
        bool satisfied;
    };
    // Bounds go through the same parsing, so "latest" means 0.0.0: as a maximum it shuts out 1.5.0
    // but admits 0.0.0-rc, which lies below 0.0.0.
    const Case cases[] = {
        {"1.5.0", "1.0.0", "2.0.0", true},
        {"1.5.0", "1.5.0", "1.5.0", true},
        {"1.5.0", std::nullopt, std::nullopt, true},
        {"1.5.0", "", "", true},
        {"1.5.0", "1.5.1", std::nullopt, false},
        {"1.5.0", std::nullopt, "1.4.9", false},
        {"1.5.0-rc", "1.5.0", std::nullopt, false},
        {"1.5.0", std::nullopt, "latest", false},
        {"0.0.0-rc", std::nullopt, "latest", true},
        {"0.0.0-rc", "latest", std::nullopt, false},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.version + " in [" + item.min.value_or("-") + ", " + item.max.value_or("-") + "]");
        EXPECT_EQ(SemVer::parse(item.version).satisfies(item.min, item.max), item.satisfied);
    }
}
