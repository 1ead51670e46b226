/*
 * Derives display, search and request data from a card's stored fields, filters card lists and
 * hashes cards. subtitle and searchBlob both build on inferredHost, so a change in how the host is
 * found shows in both. Tenants, hosts and pins are trimmed before use, which makes blank text
 * count as absent. None of these methods changes the card it is called on.
 */
#include "VessraClientKit/VessraCard.h"

#include "PlatformKit/HashCombine.h"
#include "PlatformKit/Text.h"
#include "PlatformKit/URL.h"

using namespace VessraClientKit;

namespace {

// Bytes outside A to Z pass unchanged and no locale is involved, so UTF-8 text stays intact.
char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Removes every occurrence of `pattern` (ASCII, lower case), ignoring ASCII case.
std::string removingCaseInsensitive(std::string text, std::string_view pattern)
{
    // The pattern must not be empty: it would match without removing anything, and the loop would
    // never end.
    std::size_t index = 0;
    // Adding on the left avoids an unsigned underflow when the text is shorter than the pattern.
    while (index + pattern.size() <= text.size()) {
        bool matches = true;
        for (std::size_t offset = 0; offset < pattern.size(); ++offset) {
            if (asciiLower(text[index + offset]) != pattern[offset]) {
                matches = false;
                break;
            }
        }
        if (matches) {
            // The index stays put because the following text has moved into its place.
            text.erase(index, pattern.size());
        } else {
            ++index;
        }
    }
    return text;
}

}  // namespace

// Trimming once here lets the other methods compare and send rawValue() as it is.
VessraCard::Pin::Pin(std::string_view raw)
    : m_rawValue(PlatformKit::trimWhitespaceAndNewlines(raw))
{
}

// Designated initializers must follow the order in which VessraCard declares its members, so a new
// field has to be placed accordingly.
VessraCard VessraCard::fromParts(const Identity& identity, const Account& account, const Status& status)
{
    return VessraCard{
        .id = identity.id,
        .name = identity.name,
        .kind = identity.kind,
        .account = account.account,
        .host = account.host,
        .secretStored = account.secretStored,
        .locator = account.locator,
        .ownerTenantID = status.ownerTenantID,
        .archivedAt = status.archivedAt,
        .managementState = status.managementState,
        .tags = status.tags,
    };
}

std::string VessraCard::providerID() const
{
    return locator ? locator->providerID : std::string("vessra-local");
}

std::string VessraCard::inferredHost() const
{
    const std::string trimmed = PlatformKit::trimWhitespaceAndNewlines(host);
    if (trimmed.empty()) {
        return {};
    }
    // Text that does not parse as a URL, or parses without a host, goes on to the plain text cut
    // below.
    if (const std::optional<PlatformKit::URL> url = PlatformKit::URL::parse(trimmed); url && !url->host().empty()) {
        return url->host();
    }
    const std::string bare = removingCaseInsensitive(removingCaseInsensitive(trimmed, "http://"), "https://");
    const std::size_t start = bare.find_first_not_of('/');
    // Nothing but slashes is left, so the trimmed input is returned instead of an empty host.
    if (start == std::string::npos) {
        return trimmed;
    }
    // For "//vault/a", start is 2 and the next slash is at 7, so 5 characters give "vault".
    // Without a further slash the count becomes huge and substr stops at the end of the text.
    return bare.substr(start, bare.find('/', start) - start);
}

std::string VessraCard::searchBlob() const
{
    // The host goes in both as stored and as inferred, so a plain host name appears twice. Letter
    // case is kept, so a search that ignores case must fold it itself.
    std::vector<std::string> parts{name, host, inferredHost(), account};
    parts.insert(parts.end(), tags.begin(), tags.end());
    std::string blob;
    for (const std::string& part : parts) {
        if (part.empty()) {
            continue;
        }
        if (!blob.empty()) {
            blob += ' ';
        }
        blob += part;
    }
    return blob;
}

std::string VessraCard::subtitle() const
{
    const std::string inferred = inferredHost();
    if (account.empty()) {
        return inferred;
    }
    if (inferred.empty()) {
        return account;
    }
    return account + " \u00B7 " + inferred;
}

VessraCredentialContext VessraCard::context(const std::string& agentID,
                                            const std::optional<std::string>& tenantID,
                                            const std::string& fallbackTenantID) const
{
    // A non-blank given tenant wins, then the card's owner, then the fallback, which is used
    // untrimmed. With tenantID " t1 " the context names "t1", whoever owns the card.
    std::string tenant = fallbackTenantID;
    if (std::string given = tenantID ? PlatformKit::trimWhitespaceAndNewlines(*tenantID) : std::string(); !given.empty()) {
        tenant = std::move(given);
    } else if (std::string owner = ownerTenantID ? PlatformKit::trimWhitespaceAndNewlines(*ownerTenantID) : std::string();
               !owner.empty()) {
        tenant = std::move(owner);
    }
    return VessraCredentialContext{.tenantID = std::move(tenant), .credentialID = id, .agentID = agentID};
}

std::vector<VessraCard> VessraCard::selectable(const std::vector<VessraCard>& cards, const Pin& keeping)
{
    std::vector<VessraCard> kept;
    for (const VessraCard& card : cards) {
        // The pinned card stays in the list even when it is no longer selectable, so the current
        // choice does not vanish. The empty check keeps an unset pin from matching cards with a
        // blank id.
        const bool pinned = !keeping.isEmpty() && PlatformKit::trimWhitespaceAndNewlines(card.id) == keeping.rawValue();
        if (pinned || card.isSelectable()) {
            kept.push_back(card);
        }
    }
    return kept;
}

// Only fields that equality compares may be mixed in, or equal locators could get different
// hashes; the same holds for the card hash below.
std::size_t std::hash<VessraCredentialLocator>::operator()(const VessraCredentialLocator& locator) const noexcept
{
    std::size_t seed = 0;
    PlatformKit::HashCombine::mix(seed, locator.providerID);
    PlatformKit::HashCombine::mix(seed, locator.itemID);
    PlatformKit::HashCombine::mix(seed, locator.path);
    return seed;
}

std::size_t std::hash<VessraCard>::operator()(const VessraCard& card) const noexcept
{
    std::size_t seed = 0;
    PlatformKit::HashCombine::mix(seed, card.id);
    PlatformKit::HashCombine::mix(seed, card.name);
    PlatformKit::HashCombine::mix(seed, card.kind);
    PlatformKit::HashCombine::mix(seed, card.account);
    PlatformKit::HashCombine::mix(seed, card.host);
    // Absent, false and true give 0, 1 and 2, so the three states stay distinct.
    PlatformKit::HashCombine::mix(seed, card.secretStored.has_value() ? (*card.secretStored ? 2 : 1) : 0);
    if (card.locator) {
        PlatformKit::HashCombine::mix(seed, *card.locator);
    }
    // An absent owner hashes like an empty one, and an absent date like the clock's epoch. Such
    // collisions are allowed, because equality makes the final decision.
    PlatformKit::HashCombine::mix(seed, card.ownerTenantID.value_or(std::string()));
    PlatformKit::HashCombine::mix(seed, card.archivedAt ? card.archivedAt->time_since_epoch().count() : 0.0);
    PlatformKit::HashCombine::mix(seed, card.managementState);
    for (const std::string& tag : card.tags) {
        PlatformKit::HashCombine::mix(seed, tag);
    }
    return seed;
}
