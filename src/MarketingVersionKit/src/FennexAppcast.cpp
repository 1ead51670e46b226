#include "MarketingVersionKit/FennexAppcast.h"

#include "FeedParser.h"

#include "PlatformKit/Text.h"

using namespace MarketingVersionKit;

namespace {

/// Compares builds only. UTF-8 byte order is the order of Unicode scalar values;
/// builds are ASCII in practice, so no normalisation is done first.
bool isNewer(const FennexAppcast::Release& candidate, const FennexAppcast::Release& best)
{
    const auto candidateNumber = PlatformKit::parseDecimalInt64(candidate.build);
    const auto bestNumber = PlatformKit::parseDecimalInt64(best.build);
    if (candidateNumber && bestNumber) {
        return *candidateNumber > *bestNumber;
    }
    return best.build < candidate.build;
}

}  // namespace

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
        if (isNewer(release, *best)) {
            best = &release;
        }
    }
    return *best;
}
