/*
 * Derives the object keys and public URLs under which an app's update feed and archives are
 * published, for a production and a developer lane. A bundle ID becomes a folder path, the lane
 * adds its prefix, and feedURL joins the resulting key to a normalized base URL. The lane prefix
 * belongs to the key alone, so the base must not carry it as well.
 */
#include "InteropKit/FennexCDNFeed.h"

#include "PlatformKit/Text.h"
#include "PlatformKit/URL.h"

#include <algorithm>

using namespace InteropKit;

namespace {

std::string trimSlash(std::string_view text)
{
    std::string trimmed = PlatformKit::trimWhitespaceAndNewlines(text);
    while (!trimmed.empty() && trimmed.back() == '/') {
        trimmed.pop_back();
    }
    return trimmed;
}

std::string replacingAll(std::string_view text, char from, char to)
{
    std::string result(text);
    std::replace(result.begin(), result.end(), from, to);
    return result;
}

// A variable that is not set reads as an empty word, which matches no lane name or mode.
std::string environmentWord(const std::map<std::string, std::string>& environment, const std::string& name)
{
    const auto found = environment.find(name);
    return found == environment.end()
               ? std::string()
               : PlatformKit::asciiLowercased(PlatformKit::trimWhitespaceAndNewlines(found->second));
}

std::string_view lanePrefix(FennexCDNFeed::Lane lane)
{
    switch (lane) {
    case FennexCDNFeed::Lane::production:
        return "";
    case FennexCDNFeed::Lane::developer:
        return "dev/";
    }
    return "";
}

}  // namespace

std::string_view FennexCDNFeed::rawValue(Lane lane)
{
    switch (lane) {
    case Lane::production:
        return "production";
    case Lane::developer:
        return "developer";
    }
    return "";
}

std::optional<FennexCDNFeed::Lane> FennexCDNFeed::laneFromRawValue(std::string_view text)
{
    for (const Lane lane : {Lane::production, Lane::developer}) {
        if (text == rawValue(lane)) {
            return lane;
        }
    }
    return std::nullopt;
}

// FENNEX_LANE decides when it names a lane, ignoring ASCII case and outer whitespace. Any other
// value falls through to SHIP_MODE, where only "publish" selects production, so an unconfigured
// environment lands in the developer lane.
FennexCDNFeed::Lane FennexCDNFeed::laneFromEnvironment(const std::map<std::string, std::string>& environment)
{
    if (const auto lane = laneFromRawValue(environmentWord(environment, "FENNEX_LANE"))) {
        return *lane;
    }
    return environmentWord(environment, "SHIP_MODE") == "publish" ? Lane::production : Lane::developer;
}

std::string FennexCDNFeed::objectSlug(std::string_view bundleID)
{
    return replacingAll(bundleID, '.', '/');
}

// Undoes objectSlug only for IDs that contain no slash of their own.
std::string FennexCDNFeed::bundleIDFromObjectSlug(std::string_view slug)
{
    return replacingAll(slug, '/', '.');
}

// For com.example.app the developer key is dev/apps/com/example/app/appcast.xml; production drops
// the leading dev/.
std::string FennexCDNFeed::appcastObjectKey(std::string_view bundleID, Lane lane)
{
    return std::string(lanePrefix(lane)) + "apps/" + objectSlug(bundleID) + "/appcast.xml";
}

std::string FennexCDNFeed::archiveObjectKey(std::string_view bundleID, std::string_view zipName, Lane lane)
{
    return std::string(lanePrefix(lane)) + "apps/" + objectSlug(bundleID) + "/archives/" + std::string(zipName);
}

std::string FennexCDNFeed::normalizePublicBaseURL(std::string_view baseURL)
{
    const std::string trimmed = trimSlash(baseURL);
    const auto url = PlatformKit::URL::parse(trimmed);
    // Only the default host has its /dev folder removed; on another host, or when the text does
    // not parse, a trailing /dev is kept as part of the base.
    if (!url || url->host() != defaultHost) {
        return trimmed;
    }
    constexpr std::string_view devFolder = "/dev";
    // The developer key already starts with dev/, so leaving this suffix would give /dev/dev/apps/
    // in the feed URL.
    if (trimmed.ends_with(devFolder)) {
        return trimSlash(std::string_view(trimmed).substr(0, trimmed.size() - devFolder.size()));
    }
    return trimmed;
}

std::string FennexCDNFeed::feedURL(std::string_view bundleID, std::string_view baseURL, Lane lane)
{
    return normalizePublicBaseURL(baseURL) + "/" + appcastObjectKey(bundleID, lane);
}

bool FennexCDNFeed::isDevObjectPath(std::string_view urlOrKey)
{
    const auto url = PlatformKit::URL::parse(urlOrKey);
    const std::string path = url ? url->path() : std::string(urlOrKey);
    return path.find("/dev/apps/") != std::string::npos;
}

bool FennexCDNFeed::matchesPublishPath(std::string_view url, std::string_view bundleID, std::string_view baseURL)
{
    // No lane is passed, so the comparison uses the default lane of feedURL. It is an exact text
    // match after trimming, so a differing query or letter case fails.
    return trimSlash(url) == feedURL(bundleID, baseURL);
}
