/*
 * Checks how build numbers are ordered, first on a fixed table and then as laws over a generated
 * set. The table covers the plain "is newer" question, while the generated builds are compared
 * pair by pair once and looked up by index from then on. The last test covers a second, finer
 * ranking, which must place any two different texts and still agree with the first wherever that
 * one finds a newer build.
 */
#include "MarketingVersionKit/BuildNumber.h"

#include "PlatformKit/Unicode.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace MarketingVersionKit;

TEST(BuildNumberTest, OrdersBuildsByRunsOfDigitsAndOfOtherText)
{
    // A false alone does not tell older from equal or unordered, so pairs such as 1.01 and 1.1
    // stand in both directions. Digit runs compare by value, so 1.10 beats 1.9 because 10 is more
    // than 9. The run 99999999999999999999 does not fit in 64 bits, so the comparison must not
    // rest on converting a run to an integer.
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
        {"beta", "", true},
        {"", "beta", false},
        {"0", "", true},
        {"", "", false},
        {"beta", "beta", false},
        // A run with a letter where the other build has separators, or ends, is a pre-release.
        {"1.0.1", "1.0b1", true},
        {"1.0b1", "1.0.1", false},
        {"2.0.1", "2.0a1", true},
        {"1.0", "1.0.b1", true},
        {"1.0.b1", "1.0", false},
        {"1.2", "1.2rc1", true},
        {"1.2.3", "1.2", true},
        {"1.0b2", "1.0b1", true},
        {"1.0beta", "1.0b", true},
        // Separators are alike, and alike the end of a build.
        {"1-0", "1.0", false},
        {"1.0", "1-0", false},
        {"1_1", "1.1", false},
        {"1.1", "1_1", false},
        {"1_1", "1", true},
        {"1", "1_1", false},
        {"1.0-1", "1.0", true},
        {"1.0", "1.0-1", false},
        {"1.0.", "1", false},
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

namespace {

// Builds made of digits (with leading zeros), dots, dashes, letters, other characters
// and nothing at all, with the builds people publish among them.
std::vector<std::string> generatedBuilds()
{
    // These 30 fixed builds come first, so the known edge cases take part in the pair and triple
    // checks whatever the random part yields.
    std::vector<std::string> builds = {"", "1", "1.0", "1.0.0", "1.0.1", "1.0.2", "1.0b1", "1.0b2", "1.0.b1", "1.0-1",
                                       "1_1", "1.1", "2.0a1", "2.0.1", "1.2rc1", "1.2", "1.2.3", "2.0b1", "3", "99a",
                                       "100", "1.9", "1.10", "v3", "+5", "-1", "a", "B", "caf\u00e9", "cafe\u0301"};
    const std::vector<std::string> pieces = {"0", "1", "2", "01", "10", ".", "-", "..", "a", "b", "rc", "\u03b2", "+", "~"};
    // The constant seed makes the engine repeat its sequence on every run, so a failure can be
    // reproduced. The distributions are left to the standard library, so another library may
    // generate other builds.
    std::mt19937 random(57);
    std::uniform_int_distribution<std::size_t> length(1, 5);
    std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
    // Fills up to 260 builds, which means 67,600 pairs and 17,576,000 triples; the cost of the
    // tests below grows with the cube of this number. Repeated texts are not filtered out, and
    // they are valid input, since equal builds must behave alike too.
    while (builds.size() < 260) {
        std::string build;
        // Joins one to five pieces without anything between them: "1", "." and "01" become "1.01",
        // while ".." and "-" become a build of separators alone.
        for (std::size_t count = length(random); count > 0; --count) {
            build += pieces[piece(random)];
        }
        builds.push_back(build);
    }
    return builds;
}

// The comparison of every pair, asked once: the rules over triples read it from here.
struct Comparisons {
    // Filled by its initializer before the constructor body runs, which the loops there depend on.
    // The position of a build here is its index in both tables.
    std::vector<std::string> builds = generatedBuilds();
    // order[a][b] holds the comparison of build a with build b. The type is a partial ordering
    // because a digit run against other text has no order at all.
    std::vector<std::vector<std::partial_ordering>> order;
    std::vector<std::vector<bool>> newer;

    Comparisons()
    {
        for (const std::string& a : builds) {
            // Opens an empty row for build a in both tables; the inner loop then appends to that
            // last row, so columns follow the same order as the builds.
            order.emplace_back();
            newer.emplace_back();
            for (const std::string& b : builds) {
                order.back().push_back(BuildNumber::compare(a, b));
                newer.back().push_back(BuildNumber::isNewer(a, b));
            }
        }
    }

    [[nodiscard]] std::string pair(std::size_t a, std::size_t b) const
    {
        return "\"" + builds[a] + "\" against \"" + builds[b] + "\"";
    }
};

}  // namespace

TEST(BuildNumberTest, IsAnOrderOverEveryPairAndTripleOfBuilds)
{
    const Comparisons all;
    const std::size_t count = all.builds.size();
    for (std::size_t a = 0; a < count; ++a) {
        for (std::size_t b = 0; b < count; ++b) {
            // The checks are ASSERT, not EXPECT, so a broken rule stops the test at its first pair
            // instead of printing a message for thousands of them.
            ASSERT_FALSE(all.newer[a][b] && all.newer[b][a]) << all.pair(a, b);
            // An unordered result is neither above, below nor equal to 0, so this also demands
            // that such pairs are not reported as newer.
            ASSERT_EQ(all.newer[a][b], all.order[a][b] > 0) << all.pair(a, b);
            // Swapping the two sides must mirror the result: below one way is above the other way,
            // and equal stays equal.
            ASSERT_EQ(all.order[a][b] < 0, all.order[b][a] > 0) << all.pair(a, b);
            ASSERT_EQ(all.order[a][b] == 0, all.order[b][a] == 0) << all.pair(a, b);
            for (std::size_t c = 0; c < count; ++c) {
                // Transitivity: with 1.0.2 newer than 1.0.1 and 1.0.1 newer than 1.0, 1.0.2 has to
                // be newer than 1.0.
                if (all.newer[a][b] && all.newer[b][c]) {
                    ASSERT_TRUE(all.newer[a][c]) << all.pair(a, b) << " and \"" << all.builds[c] << "\"";
                }
                // Only true equality qualifies here. Two builds without an order between them may
                // well stand differently against a third.
                if (all.order[a][b] == 0) {
                    // Alike builds stand alike against every third one (or have no order with it alike).
                    ASSERT_EQ(all.order[a][c] < 0, all.order[b][c] < 0) << all.pair(a, b) << " and " << all.builds[c];
                    ASSERT_EQ(all.order[a][c] > 0, all.order[b][c] > 0) << all.pair(a, b) << " and " << all.builds[c];
                    ASSERT_EQ(all.order[a][c] == 0, all.order[b][c] == 0) << all.pair(a, b) << " and " << all.builds[c];
                }
            }
        }
    }
}

TEST(BuildNumberTest, FeedRankIsAStrictOrderOfAllTextsThatKeepsNewerBuildsFirst)
{
    const Comparisons all;
    const std::size_t count = all.builds.size();
    // Sized in full up front because the loops below assign by index rather than append.
    std::vector<std::vector<bool>> outranks(count, std::vector<bool>(count));
    for (std::size_t a = 0; a < count; ++a) {
        for (std::size_t b = 0; b < count; ++b) {
            outranks[a][b] = BuildNumber::outranks(all.builds[a], all.builds[b]);
        }
    }
    for (std::size_t a = 0; a < count; ++a) {
        for (std::size_t b = 0; b < count; ++b) {
            // Texts count as the same after precomposing, so the two spellings of an accented
            // letter must not outrank each other, although their bytes differ.
            const bool sameText = PlatformKit::precomposed(all.builds[a]) == PlatformKit::precomposed(all.builds[b]);
            // For two different texts at least one side must outrank the other, and the next check
            // rules out both. Builds that compare equal, such as 1 and 1.0, therefore still get a
            // fixed rank.
            ASSERT_EQ(outranks[a][b] || outranks[b][a], !sameText) << all.pair(a, b);
            ASSERT_FALSE(outranks[a][b] && outranks[b][a]) << all.pair(a, b);
            // The ranking may only add decisions where the comparison has none; it must not turn a
            // newer build into a lower one.
            if (all.newer[a][b]) {
                ASSERT_TRUE(outranks[a][b]) << all.pair(a, b);
            }
            for (std::size_t c = 0; c < count; ++c) {
                // Without transitivity the highest ranked build of a list could depend on the
                // order in which the list is walked.
                if (outranks[a][b] && outranks[b][c]) {
                    ASSERT_TRUE(outranks[a][c]) << all.pair(a, b) << " and " << all.builds[c];
                }
            }
        }
    }
}
