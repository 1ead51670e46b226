/*
 * Checks how the newest release is picked out of an XML update feed. Small helpers assemble feeds
 * from items, and the tests hand the text to the parser or a ready list of releases straight to
 * the selection. Together they cover which elements and attributes are read, that a document which
 * does not parse yields no release, and that the choice goes by build number alone. The last test
 * runs through the permutations of several lists to show that item order does not matter when the
 * builds differ.
 */
#include "MarketingVersionKit/FennexAppcast.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace MarketingVersionKit;
using FennexAppcast::Release;

namespace {

std::string item(const std::string& inner)
{
    return "<item><title>Release</title>" + inner + "</item>";
}

// The enclosure address is made from the build number, so the expected url shows which item was
// picked. Its length is fixed at 10. An empty short version leaves the element out altogether
// instead of writing an empty one.
std::string build(const std::string& number, const std::string& shortVersion = "")
{
    std::string text = "<fennex:version>" + number + "</fennex:version>";
    if (!shortVersion.empty()) {
        text += "<fennex:shortVersionString>" + shortVersion + "</fennex:shortVersionString>";
    }
    return text + R"(<enclosure url="https://cdn.example/)" + number + R"(.zip" length="10" type="application/octet-stream"/>)";
}

// Binds the fennex prefix on the root element, which the version elements and signature attributes
// use. Entries are inserted as they are, so a case can also place elements outside an item or pass
// broken markup.
std::string feed(const std::vector<std::string>& items)
{
    std::string text = R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:fennex="http://www.andymatuschak.org/xml-namespaces/sparkle"><channel><title>Feed</title>)";
    for (const auto& entry : items) {
        text += entry;
    }
    return text + "</channel></rss>";
}

// An empty expected value means that the feed offers no release at all, which differs from a
// release with empty fields.
struct FeedCase {
    std::string name;
    std::string feed;
    std::optional<Release> expected;
};

}  // namespace

TEST(FennexAppcastTest, PicksTheNewestReleaseOfTheFeed)
{
    // The expected values are given in the order short version, build, url, length and signature;
    // a signature left out means none. An unusable attribute costs only its own field: an empty
    // url keeps the length 3, and a length of 0, -1 or "12 " keeps the url. A later enclosure
    // replaces the earlier one as a whole, so the length 1 of "a" does not carry over to "b". With
    // equal builds both urls are the same, so the short version "first" tells which item won.
    const std::vector<FeedCase> cases = {
        {"numeric builds", feed({item(build("7")), item(build("12")), item(build("9"))}),
         Release{"", "12", "https://cdn.example/12.zip", 10}},
        {"equal builds: the first wins", feed({item(build("5", "first")), item(build("5", "second"))}),
         Release{"first", "5", "https://cdn.example/5.zip", 10}},
        {"1.10 against 1.9 part by part", feed({item(build("1.9")), item(build("1.10")), item(build("1.2"))}),
         Release{"", "1.10", "https://cdn.example/1.10.zip", 10}},
        {"99a is no build after 100", feed({item(build("100")), item(build("99a"))}),
         Release{"", "100", "https://cdn.example/100.zip", 10}},
        {"a number after 99a", feed({item(build("99a")), item(build("100"))}),
         Release{"", "100", "https://cdn.example/100.zip", 10}},
        {"a short version alone loses to any build",
         feed({item("<fennex:shortVersionString>2.0</fennex:shortVersionString>"), item(build("1"))}),
         Release{"", "1", "https://cdn.example/1.zip", 10}},
        {"a short version alone is recorded", feed({item("<fennex:shortVersionString>2.0</fennex:shortVersionString>")}),
         Release{"2.0", "", std::nullopt, std::nullopt}},
        {"trimmed version texts",
         feed({item("<fennex:version>\n   42 \t</fennex:version><fennex:shortVersionString> 1.2.3\n</fennex:shortVersionString>")}),
         Release{"1.2.3", "42", std::nullopt, std::nullopt}},
        {"CDATA is not collected",
         feed({item("<fennex:version><![CDATA[77]]></fennex:version><fennex:shortVersionString>3.0</fennex:shortVersionString>")}),
         Release{"3.0", "", std::nullopt, std::nullopt}},
        {"items without version texts are skipped",
         feed({item(R"(<enclosure url="https://cdn.example/x.zip" length="5"/>)"), item(build("3"))}),
         Release{"", "3", "https://cdn.example/3.zip", 10}},
        {"an item without an enclosure", feed({item("<fennex:version>8</fennex:version>")}),
         Release{"", "8", std::nullopt, std::nullopt}},
        {"empty url", feed({item(R"(<fennex:version>8</fennex:version><enclosure url="" length="3"/>)")}),
         Release{"", "8", std::nullopt, 3}},
        {"length +42", feed({item(R"(<fennex:version>8</fennex:version><enclosure url="u" length="+42"/>)")}),
         Release{"", "8", "u", 42}},
        {"length -1", feed({item(R"(<fennex:version>8</fennex:version><enclosure url="u" length="-1"/>)")}),
         Release{"", "8", "u", std::nullopt}},
        {"length 0", feed({item(R"(<fennex:version>8</fennex:version><enclosure url="u" length="0"/>)")}),
         Release{"", "8", "u", std::nullopt}},
        {"length 1", feed({item(R"(<fennex:version>8</fennex:version><enclosure url="u" length="1"/>)")}),
         Release{"", "8", "u", 1}},
        {"length with a blank", feed({item(R"(<fennex:version>8</fennex:version><enclosure url="u" length="12 "/>)")}),
         Release{"", "8", "u", std::nullopt}},
        {"length abc", feed({item(R"(<fennex:version>8</fennex:version><enclosure url="u" length="abc"/>)")}),
         Release{"", "8", "u", std::nullopt}},
        {"another item's signature is not kept",
         feed({item(R"(<fennex:version>1</fennex:version><enclosure url="a" fennex:edSignature="c2ln"/>)"),
               item(R"(<fennex:version>2</fennex:version><enclosure url="b"/>)")}),
         Release{"", "2", "b", std::nullopt, std::nullopt}},
        {"the last enclosure wins",
         feed({item(R"(<fennex:version>8</fennex:version><enclosure url="a" length="1"/><enclosure url="b"/>)")}),
         Release{"", "8", "b", std::nullopt}},
        {"the enclosure's signature",
         feed({item(R"(<fennex:version>8</fennex:version><enclosure url="u" fennex:edSignature="c2ln"/>)")}),
         Release{"", "8", "u", std::nullopt, "c2ln"}},
        {"only the last enclosure's signature, and none when empty",
         feed({item(R"(<fennex:version>8</fennex:version><enclosure url="a" fennex:edSignature="c2ln"/>)"
                    R"(<enclosure url="b" fennex:edSignature=""/>)")}),
         Release{"", "8", "b", std::nullopt, std::nullopt}},
        {"an enclosure outside any item is ignored",
         feed({R"(<enclosure url="stray" length="1"/>)", item("<fennex:version>8</fennex:version>")}),
         Release{"", "8", std::nullopt, std::nullopt}},
        {"another prefix is not read", feed({item("<sparkle:version>8</sparkle:version>")}), std::nullopt},
        {"version elements outside items are ignored", feed({"<fennex:version>99</fennex:version>"}), std::nullopt},
        {"a feed without items", feed({}), std::nullopt},
        {"an empty document", "", std::nullopt},
        {"bytes that are not XML", "not xml at all", std::nullopt},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(FennexAppcast::newest(testCase.feed), testCase.expected);
    }
}

TEST(FennexAppcastTest, FeedThatDoesNotParseOffersNoRelease)
{
    // Three complete items, used whole as a control and then damaged in different places.
    const std::string whole = feed({item(build("1")), item(build("2")), item(build("3"))});
    // Finds the first item tag after "2.zip", which opens the third item, and keeps 20 more
    // characters. That is exactly "<item><title>Release", so the cut falls inside the third title.
    const std::string cutInThirdItem = whole.substr(0, whole.find("<item>", whole.find("2.zip")) + 20);
    // Shows that the undamaged feed does give a release, so the empty results below come from the
    // damage and not from the helpers.
    ASSERT_TRUE(FennexAppcast::newest(whole));
    // Two complete items were read before the cut; a cut-off download must not pass
    // for the feed's newest release all the same.
    EXPECT_EQ(FennexAppcast::newest(cutInThirdItem), std::nullopt);
    // The last 6 characters are the closing rss tag. All items are complete here, and the missing
    // end of the root element is still enough to reject the feed.
    EXPECT_EQ(FennexAppcast::newest(whole.substr(0, whole.size() - 6)), std::nullopt);
    // An attribute without a quoted value is not well-formed XML. The complete first item before
    // it must not be returned.
    EXPECT_EQ(FennexAppcast::newest(feed({item(build("1")), "<broken attr=></item>"})), std::nullopt);
}

TEST(FennexAppcastTest, DoesNotLoadExternalEntities)
{
    // The build text is a reference to an external entity that points to a local file. A parser
    // that resolved it would put the contents of that file into the build.
    const std::string withEntity = R"(<?xml version="1.0"?>
<!DOCTYPE rss [<!ENTITY secret SYSTEM "file:///etc/hostname">]>
<rss xmlns:fennex="x"><channel><item><fennex:version>&secret;</fennex:version></item></channel></rss>)";
    const auto release = FennexAppcast::newest(withEntity);
    // Either nothing, or a release whose build holds no file contents.
    if (release) {
        EXPECT_EQ(release->build, "");
    }
}

TEST(FennexAppcastTest, SelectionComparesBuildsOnly)
{
    // The explicit vector type selects the overload that takes releases instead of feed text.
    EXPECT_EQ(FennexAppcast::newest(std::vector<Release>{}), std::nullopt);
    // Build 10 loses although its short version 9.9 is the highest. The two releases with build 11
    // tie, and the earlier one at index 1 wins, even though it has neither url nor length.
    const std::vector<Release> releases = {
        {"9.9", "10", "late", 1},
        {"1.0", "11", std::nullopt, std::nullopt},
        {"1.1", "11", "also 11", 2},
        {"0.1", "-5", "negative", 3},
    };
    EXPECT_EQ(FennexAppcast::newest(releases), releases[1]);
}

TEST(FennexAppcastTest, TheNewestReleaseIsTheSameForEveryOrderOfTheItems)
{
    // A scan that only asked whether the next build is newer would depend on the order: starting
    // at "v9", neither "2" nor "10" is newer, so "v9" would stay. The expected "10" must come out
    // of every arrangement. Likewise "1", "1.0" and "1.0.0" compare the same, yet "1.0.0" has to
    // win each time.
    const struct {
        std::string name;
        std::vector<std::string> builds;
        std::string newest;
    } cases[] = {
        // An honest feed: releases newest first, the betas of 1.0 after them.
        {"releases and their betas", {"1.0.2", "1.0.1", "1.0", "1.0b2", "1.0b1"}, "1.0.2"},
        {"pre-releases of every kind", {"1.2rc1", "1.2", "1.2.3", "1.2a1", "1.2.3b1"}, "1.2.3"},
        {"separators alike", {"1.0-1", "1.0", "1.0.1", "1.0b1"}, "1.0.1"},
        {"builds that compare the same", {"1", "1.0", "1.0.0", "1.0b9"}, "1.0.0"},
        {"no build, a text build and numbers", {"", "v9", "2", "10"}, "10"},
        {"text builds alone", {"", "beta", "alpha", "rc"}, "rc"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        std::vector<Release> releases;
        for (const std::string& build : testCase.builds) {
            // The short version repeats the build, so the checks below can tell that both fields
            // come from the same release.
            releases.push_back({.shortVersion = "for " + build, .build = build});
        }
        // The permutation loop reaches every arrangement only when it starts from the sorted one
        // and uses the same comparison. This is plain string order, chosen for stepping through
        // arrangements, and has nothing to do with which build is newer.
        std::sort(releases.begin(), releases.end(), [](const Release& a, const Release& b) { return a.build < b.build; });
        // The body runs before the first step, so the sorted arrangement is tested as well. The
        // builds within a case are distinct, which makes 120 arrangements for five of them and 24
        // for four.
        do {
            const std::optional<Release> newest = FennexAppcast::newest(releases);
            // Must stop the test on an empty result, because the next lines dereference it.
            ASSERT_TRUE(newest);
            ASSERT_EQ(newest->build, testCase.newest);
            ASSERT_EQ(newest->shortVersion, "for " + testCase.newest);
        } while (std::next_permutation(releases.begin(), releases.end(),
                                       [](const Release& a, const Release& b) { return a.build < b.build; }));
    }
}
