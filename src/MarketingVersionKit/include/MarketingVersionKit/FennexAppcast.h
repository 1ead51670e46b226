#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// Reads an update feed (an RSS-style appcast with one `item` per release) for the one
/// release it offers as newest. No networking and no state: the caller fetches the
/// feed and decides what the release means. Nothing throws.
namespace MarketingVersionKit::FennexAppcast {

/// One release of the feed.
struct Release {
    std::string shortVersion{};  ///< trimmed text of "fennex:shortVersionString"; "" when none
    std::string build{};         ///< trimmed text of "fennex:version"; "" when none
    std::optional<std::string> enclosureURL{};  ///< `url` of the item's last enclosure, when not empty
    std::optional<std::int64_t> enclosureLength{};  ///< its `length`, when it reads as a decimal integer above 0
    /// Its "fennex:edSignature" (base64 Ed25519 signature of the zip), when not empty.
    std::optional<std::string> edSignature{};

    bool operator==(const Release&) const = default;
};

/// The newest release of the feed (UTF-8 bytes). A feed that is not well-formed XML
/// from start to end (cut off, not XML, empty) offers no release, so a truncated
/// download is never taken for the newest version; so does a feed without items that
/// carry a version.
[[nodiscard]] std::optional<Release> newest(std::string_view feed);

/// The newest of the releases by build (BuildNumber::outranks), whatever their order;
/// of releases with the very same build, the first one.
[[nodiscard]] std::optional<Release> newest(const std::vector<Release>& releases);

}  // namespace MarketingVersionKit::FennexAppcast
