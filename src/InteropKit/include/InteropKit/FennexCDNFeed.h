#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

/// Where an application's update feed and release archives live on the update CDN,
/// derived from its bundle id alone.
namespace InteropKit::FennexCDNFeed {

/// The CDN's host name, fixed when the program is built.
inline constexpr std::string_view defaultHost = DORVALE_FENNEX_CDN_HOST;
/// "https://" + defaultHost, no path and no trailing slash.
inline constexpr std::string_view defaultBaseURL = "https://" DORVALE_FENNEX_CDN_HOST;

/// The publishing lane an object key belongs to.
enum class Lane { production, developer };

[[nodiscard]] std::string_view rawValue(Lane lane);
/// Exact, case-sensitive match of a raw value.
[[nodiscard]] std::optional<Lane> laneFromRawValue(std::string_view text);
/// FENNEX_LANE ("production"/"developer", trimmed, any case) first, else SHIP_MODE:
/// only "publish" means production. With neither set the lane is the developer one.
[[nodiscard]] Lane laneFromEnvironment(const std::map<std::string, std::string>& environment);

/// The bundle id with every "." made "/", and back.
[[nodiscard]] std::string objectSlug(std::string_view bundleID);
[[nodiscard]] std::string bundleIDFromObjectSlug(std::string_view slug);

[[nodiscard]] std::string appcastObjectKey(std::string_view bundleID, Lane lane = Lane::production);
[[nodiscard]] std::string archiveObjectKey(std::string_view bundleID, std::string_view zipName, Lane lane);

/// Trimmed of white space and trailing slashes; on the CDN's own host a trailing "/dev"
/// is dropped too, so a public feed URL never carries the developer folder in its base.
[[nodiscard]] std::string normalizePublicBaseURL(std::string_view baseURL);
[[nodiscard]] std::string feedURL(std::string_view bundleID, std::string_view baseURL, Lane lane = Lane::production);

/// Whether a URL's path (or a text that is no URL) contains "/dev/apps/".
[[nodiscard]] bool isDevObjectPath(std::string_view urlOrKey);
/// Whether the text, trimmed, is exactly the production feed URL of the bundle id.
[[nodiscard]] bool matchesPublishPath(std::string_view url, std::string_view bundleID, std::string_view baseURL);

}  // namespace InteropKit::FennexCDNFeed
