/*
 * Picks the release with the highest build from a feed, or from releases already read; the
 * marketing version plays no part.
 */
#include "MarketingVersionKit/FennexAppcast.h"

#include "FeedParser.h"
#include "MarketingVersionKit/BuildNumber.h"

using namespace MarketingVersionKit;

std::optional<FennexAppcast::Release> FennexAppcast::newest(std::string_view feed)
{
    const auto releases = FeedParser::parse(feed);
    if (!releases) {
        return std::nullopt;
    }
    return newest(*releases);
}

std::optional<FennexAppcast::Release> FennexAppcast::newest(const std::vector<Release>& releases)
{
    if (releases.empty()) {
        return std::nullopt;
    }
    const Release* best = &releases.front();
    for (const auto& release : releases) {
        // Strictly higher is required, so of two releases with the same build the earlier stays.
        if (BuildNumber::outranks(release.build, best->build)) {
            best = &release;
        }
    }
    return *best;
}
