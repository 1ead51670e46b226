/*
 * Checks how a bundle identifier becomes object keys and feed addresses on a CDN, and how a lane
 * changes them. Dots in the identifier become folders, and the developer lane puts "dev/" in front
 * of the key. The feed address joins such a key to a base URL that is cleaned up first. Other
 * checks recognise developer paths and the public feed, and pick the lane from environment
 * variables.
 */
#include "InteropKit/FennexCDNFeed.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

using namespace InteropKit;
namespace Feed = InteropKit::FennexCDNFeed;

namespace {
const std::string base(Feed::defaultBaseURL);
}

TEST(FennexCDNFeedTest, DerivesEveryKeyFromTheBundleID)
{
    using Feed::Lane;
    EXPECT_EQ(Feed::objectSlug("org.sample.viewer"), "org/sample/viewer");
    EXPECT_EQ(Feed::bundleIDFromObjectSlug(Feed::objectSlug("org.sample.viewer")), "org.sample.viewer");
    EXPECT_EQ(Feed::appcastObjectKey("org.sample.viewer"), "apps/org/sample/viewer/appcast.xml");
    EXPECT_EQ(Feed::appcastObjectKey("org.sample.viewer", Lane::developer), "dev/apps/org/sample/viewer/appcast.xml");
    EXPECT_EQ(Feed::archiveObjectKey("org.sample.viewer", "Viewer-1.2.zip", Lane::developer),
              "dev/apps/org/sample/viewer/archives/Viewer-1.2.zip");
    EXPECT_EQ(Feed::archiveObjectKey("org.sample.viewer", "Viewer-1.2.zip", Lane::production),
              "apps/org/sample/viewer/archives/Viewer-1.2.zip");
    // Empty input is not rejected: the empty slug leaves two slashes in a row, and the empty base
    // leaves an address that starts with one.
    EXPECT_EQ(Feed::feedURL("", ""), "/apps//appcast.xml");
}

TEST(FennexCDNFeedTest, NormalizesTheBaseBeforeAddressingTheFeed)
{
    struct Case {
        std::string base;
        std::string feed;
    };
    // Cleaning works from the outside in: for base + "/dev/ " the space goes first, then the
    // slash, then the "/dev" folder. That folder is dropped only for the default base. Text that
    // isn't a URL still loses its trailing slash.
    const Case cases[] = {
        {base, base + "/apps/org/sample/viewer/appcast.xml"},
        {"  " + base + "//\n", base + "/apps/org/sample/viewer/appcast.xml"},
        {base + "/dev", base + "/apps/org/sample/viewer/appcast.xml"},
        {base + "/dev/ ", base + "/apps/org/sample/viewer/appcast.xml"},
        // Another host keeps its developer folder.
        {"https://mirror.example/dev/", "https://mirror.example/dev/apps/org/sample/viewer/appcast.xml"},
        {"not a url/", "not a url/apps/org/sample/viewer/appcast.xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        EXPECT_EQ(Feed::feedURL("org.sample.viewer", c.base), c.feed);
    }
    // The developer key brings its own "dev/", so a base already ending in "/dev" must not produce
    // "/dev/dev/apps".
    EXPECT_EQ(Feed::feedURL("a.b", base + "/dev", Feed::Lane::developer), base + "/dev/apps/a/b/appcast.xml");
}

TEST(FennexCDNFeedTest, TellsDeveloperPathsAndThePublicFeedApart)
{
    const std::string devKey = Feed::appcastObjectKey("org.sample.viewer", Feed::Lane::developer);
    // The bare key starts with "dev/apps/" and has no slash before it, so it doesn't count as a
    // developer path until one is added.
    EXPECT_FALSE(Feed::isDevObjectPath(devKey));
    EXPECT_TRUE(Feed::isDevObjectPath("/" + devKey));
    EXPECT_TRUE(Feed::isDevObjectPath(base + "/" + devKey));
    // Only the URL's path counts, not its query.
    EXPECT_FALSE(Feed::isDevObjectPath(base + "/apps/a/appcast.xml?from=/dev/apps/"));

    const std::string publicFeed = Feed::feedURL("org.sample.viewer", base);
    // A trailing slash on the feed and a "/dev/" on the base are both tolerated, but the letter
    // case of the bundle identifier is not.
    EXPECT_TRUE(Feed::matchesPublishPath(publicFeed + "/", "org.sample.viewer", base));
    EXPECT_TRUE(Feed::matchesPublishPath(publicFeed, "org.sample.viewer", base + "/dev/"));
    EXPECT_FALSE(Feed::matchesPublishPath(base + "/" + devKey, "org.sample.viewer", base));
    EXPECT_FALSE(Feed::matchesPublishPath(publicFeed, "org.sample.Viewer", base));
}

TEST(FennexCDNFeedTest, ChoosesTheLaneFromTheEnvironment)
{
    using Feed::Lane;
    struct Case {
        std::map<std::string, std::string> environment;
        Lane lane;
    };
    // FENNEX_LANE is trimmed and read without regard to case, and its "developer" wins over a
    // SHIP_MODE of "publish". With nothing set the answer is developer, so production has to be
    // asked for.
    const Case cases[] = {
        {{{"FENNEX_LANE", " Production\n"}}, Lane::production},
        {{{"FENNEX_LANE", "developer"}, {"SHIP_MODE", "publish"}}, Lane::developer},
        {{{"FENNEX_LANE", "dev"}}, Lane::developer},
        {{{"FENNEX_LANE", "prod"}, {"SHIP_MODE", "PUBLISH"}}, Lane::production},
        {{{"SHIP_MODE", "develop"}}, Lane::developer},
        {{{"SHIP_MODE", ""}}, Lane::developer},
        {{}, Lane::developer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.environment));
        EXPECT_EQ(Feed::laneFromEnvironment(c.environment), c.lane);
    }
    EXPECT_EQ(Feed::laneFromRawValue("developer"), Lane::developer);
    // Unlike the environment lookup, this conversion is exact: a capital letter gives no lane at
    // all.
    EXPECT_EQ(Feed::laneFromRawValue("Developer"), std::nullopt);
}
