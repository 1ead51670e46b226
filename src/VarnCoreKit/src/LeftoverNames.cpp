/*
 * Builds the names of temporary files and folders and decides whether a given name is one of them.
 * The builders put a new UUID after a fixed lead. Most of the checks go through beforeUuid, which
 * strips lead, UUID and ending, and then judge what remains: nothing, an id and a dash, or a
 * destination name and a dash. The place key and folder name checks at the end also serve the
 * older download names.
 */
#include "LeftoverNames.h"

#include "VarnCoreKit/Installation.h"

#include "PlatformKit/Uuid.h"

#include <algorithm>
#include <cctype>
#include <charconv>

using namespace VarnCoreKit;

namespace {

// 32 hex digits and four dashes.
constexpr std::size_t uuidLength = 36;

std::string withNewUuid(std::string_view lead, std::string_view ending = {})
{
    return std::string(lead) + PlatformKit::newUuidString() + std::string(ending);
}

// A UUID exactly as PlatformKit::newUuidString writes it (upper-case canonical text).
bool isOurUuid(std::string_view text)
{
    // A UUID in lower case differs from its canonical form and is refused.
    return PlatformKit::canonicalUuid(text) == text;
}

// What lies between `prefix` and "<UUID><ending>" when `entry` is exactly that.
std::optional<std::string_view> beforeUuid(std::string_view entry, std::string_view prefix, std::string_view ending)
{
    // The length test keeps prefix and ending from overlapping and leaves room for the UUID, so
    // the substr below cannot start before the text. With "fennex-" and ".zip" the shortest name
    // that passes has 7 + 36 + 4 = 47 characters.
    if (!entry.starts_with(prefix) || !entry.ends_with(ending)
        || entry.size() < prefix.size() + uuidLength + ending.size()) {
        return std::nullopt;
    }
    entry.remove_prefix(prefix.size());
    entry.remove_suffix(ending.size());
    if (!isOurUuid(entry.substr(entry.size() - uuidLength))) {
        return std::nullopt;
    }
    // The view points into the caller's text. It is empty, not absent, when the UUID follows the
    // prefix directly.
    return entry.substr(0, entry.size() - uuidLength);
}

// The id as std::to_string writes it: no sign but a minus, no leading zero.
std::optional<std::int64_t> decimalId(std::string_view text)
{
    std::int64_t id = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    // from_chars stops at the first character that does not fit and accepts leading zeros, hence
    // the extra tests: "12x" fails on the end position, and "007" reads as 7 but is written back
    // as "7", so it fails the comparison.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || std::to_string(id) != text) {
        return std::nullopt;
    }
    return id;
}

// "<product id>-" before the UUID.
bool isIdThenDash(std::optional<std::string_view> lead)
{
    return lead && lead->ends_with('-') && decimalId(lead->substr(0, lead->size() - 1));
}

bool isNamed(std::string_view entry, std::string_view prefix, std::string_view destinationName)
{
    const std::optional<std::string_view> lead = beforeUuid(entry, prefix, {});
    // The exact length keeps similar destinations apart. For "app" the lead must be the four
    // characters "app-"; "app-2-" also starts with "app" and ends with a dash, but it belongs to
    // "app-2".
    return lead && lead->size() == destinationName.size() + 1 && lead->starts_with(destinationName)
        && lead->ends_with('-');
}

}  // namespace

std::string LeftoverNames::staging(std::string_view destinationName)
{
    return withNewUuid(".unzip-" + std::string(destinationName) + "-");
}

std::string LeftoverNames::backup(std::string_view destinationName)
{
    return withNewUuid(".backup-" + std::string(destinationName) + "-");
}

bool LeftoverNames::isStagingOf(std::string_view entry, std::string_view destinationName)
{
    return isNamed(entry, ".unzip-", destinationName);
}

bool LeftoverNames::isBackupOf(std::string_view entry, std::string_view destinationName)
{
    return isNamed(entry, ".backup-", destinationName);
}

std::string_view LeftoverNames::destinationOf(std::string_view entry)
{
    for (const std::string_view prefix : {".unzip-", ".backup-"}) {
        // A lead of just "-" has no name before the dash and is passed over. Dashes inside the
        // name stay, since one character is cut from the end.
        if (const std::optional<std::string_view> lead = beforeUuid(entry, prefix, {});
            lead && lead->size() > 1 && lead->ends_with('-')) {
            return lead->substr(0, lead->size() - 1);
        }
    }
    return {};
}

std::string LeftoverNames::downloadedBundle(std::int64_t productId)
{
    return withNewUuid("varn-bundle-" + std::to_string(productId) + "-", ".zip");
}

bool LeftoverNames::isDownloadedBundle(std::string_view entry)
{
    if (isIdThenDash(beforeUuid(entry, "varn-bundle-", ".zip"))) {
        return true;
    }
    // Earlier versions: "varn-install-<folder UUID>-<product folder>.zip".
    constexpr std::string_view earlier = "varn-install-";
    constexpr std::string_view ending = ".zip";
    if (!entry.starts_with(earlier) || !entry.ends_with(ending)) {
        return false;
    }
    entry.remove_prefix(earlier.size());
    entry.remove_suffix(ending.size());
    // isPlaceKey also accepts the "path-" form, which the older download names did not use, so it
    // is ruled out here.
    return isPlaceKey(entry) && !entry.starts_with("path-");
}

std::string LeftoverNames::feedArchive(std::int64_t productId)
{
    return withNewUuid("fennex-" + std::to_string(productId) + "-", ".zip");
}

std::string LeftoverNames::hostArchive()
{
    return withNewUuid("host-fennex-", ".zip");
}

bool LeftoverNames::isHeldArchive(std::string_view entry)
{
    // Comparing the optional with "" is true when the name matched and nothing stood before the
    // UUID; an absent value does not equal it.
    return isIdThenDash(beforeUuid(entry, "fennex-", ".zip")) || beforeUuid(entry, "host-fennex-", ".zip") == "";
}

bool LeftoverNames::isEarlierHostWork(std::string_view entry)
{
    // With no ending allowed, the ".zip" name from hostArchive fails here, because its last 36
    // characters are not a UUID.
    return beforeUuid(entry, "host-fennex-", {}) == "";
}

bool LeftoverNames::isEarlierHostWorkBeside(std::string_view entry)
{
    return beforeUuid(entry, ".host-fennex-", {}) == "";
}

bool LeftoverNames::isTemporaryCopyOf(std::string_view entry, std::string_view fileName)
{
    constexpr std::size_t suffixLength = 10;
    const std::string lead = "." + std::string(fileName) + ".tmp-";
    // For "a.json" the lead ".a.json.tmp-" has 12 characters, so the entry must have exactly 22.
    if (!entry.starts_with(lead) || entry.size() != lead.size() + suffixLength) {
        return false;
    }
    const std::string_view suffix = entry.substr(lead.size());
    return std::all_of(suffix.begin(), suffix.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

bool LeftoverNames::isPlaceKey(std::string_view key)
{
    constexpr std::string_view pathLead = "path-";
    constexpr std::size_t hashLength = 16;
    if (key.starts_with(pathLead)) {
        const std::string_view hash = key.substr(pathLead.size());
        return hash.size() == hashLength && std::all_of(hash.begin(), hash.end(), [](char c) {
                   return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
               });
    }
    // Being longer than 37 characters means that the dash at index 36 exists and that something
    // follows it. The product test asks whether an id was found, so an id of 0 passes too.
    return key.size() > uuidLength + 1 && isOurUuid(key.substr(0, uuidLength)) && key[uuidLength] == '-'
        && productOfSlug(key.substr(uuidLength + 1));
}

std::optional<std::int64_t> LeftoverNames::productOfSlug(std::string_view slug)
{
    if (!Installation::isSafeSlug(slug)) {
        return std::nullopt;
    }
    // Without a dash, find returns npos and substr takes the whole text, so "42" and "42-notes"
    // both give 42.
    return decimalId(slug.substr(0, slug.find('-')));
}
