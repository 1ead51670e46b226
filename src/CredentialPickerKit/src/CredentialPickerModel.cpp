/*
 * Keeps the picker's data behind one mutex and asks the vault on the caller's thread. Setters and
 * load() store through assign(), which compares and writes under the lock and calls the change
 * handler after releasing it, so a handler may read or write the model again. load() goes from
 * loading through cards and tenant to ready, or stops at a failure state; check() later uses the
 * tenant stored there. Getters of guarded fields return copies, so no caller holds a reference
 * into them.
 */
#include "CredentialPickerKit/CredentialPickerModel.h"

#include "SearchFolding.h"

#include "VessraClientKit/VessraClientError.h"

#include "PlatformKit/Text.h"
#include "PlatformKit/URL.h"
#include "PlatformKit/Unicode.h"

#include <algorithm>
#include <exception>
#include <utility>

using namespace CredentialPickerKit;
using VessraClientKit::VessraCard;

namespace {

// The user's locale decides the order; names equal but for case tie, and the stable
// sort keeps the vault's order between them.
bool namesAscending(const VessraCard& left, const VessraCard& right)
{
    return PlatformKit::localizedCaseInsensitiveCompare(left.name, right.name) < 0;
}

// Everything but the unreserved characters is escaped, so no value can end its query item.
std::string percentEncoded(std::string_view text)
{
    return PlatformKit::URL::percentEncoded(text, "-._~");
}

}  // namespace

// The client is kept by reference and must outlive the model. The agent id is const, which is why
// it is read without the lock.
CredentialPickerModel::CredentialPickerModel(std::string agentID, std::string_view selectedID, CredentialHint hint,
                                             VessraClientKit::VessraAccessClient& client)
    : m_agentID(std::move(agentID))
    , m_client(client)
    , m_selectedID(PlatformKit::trimWhitespaceAndNewlines(selectedID))
    , m_hint(std::move(hint))
{
}

void CredentialPickerModel::setChangeHandler(ChangeHandler handler)
{
    const std::lock_guard lock(m_mutex);
    m_onChange = std::move(handler);
}

void CredentialPickerModel::notify(Property property) const
{
    // The handler is copied out because the mutex is not recursive: a handler reading the model
    // under the lock would deadlock. One replaced meanwhile may still receive this call.
    ChangeHandler handler;
    {
        const std::lock_guard lock(m_mutex);
        handler = m_onChange;
    }
    if (handler) {
        handler(property);
    }
}

template <typename T>
void CredentialPickerModel::assign(T& field, T value, Property property)
{
    {
        const std::lock_guard lock(m_mutex);
        // Returning before notify() also ends loops in which a handler writes back the value it
        // was told about. Setting the search text to "ab" twice notifies once.
        if (field == value) {
            return;
        }
        field = std::move(value);
    }
    notify(property);
}

std::vector<VessraCard> CredentialPickerModel::cards() const
{
    const std::lock_guard lock(m_mutex);
    return m_cards;
}

CredentialPickerState CredentialPickerModel::state() const
{
    const std::lock_guard lock(m_mutex);
    return m_state;
}

std::string CredentialPickerModel::selectedID() const
{
    const std::lock_guard lock(m_mutex);
    return m_selectedID;
}

void CredentialPickerModel::setSelectedID(std::string selectedID)
{
    assign(m_selectedID, std::move(selectedID), Property::selectedID);
}

CredentialHint CredentialPickerModel::hint() const
{
    const std::lock_guard lock(m_mutex);
    return m_hint;
}

void CredentialPickerModel::setHint(CredentialHint hint)
{
    assign(m_hint, std::move(hint), Property::hint);
}

std::string CredentialPickerModel::searchText() const
{
    const std::lock_guard lock(m_mutex);
    return m_searchText;
}

void CredentialPickerModel::setSearchText(std::string searchText)
{
    assign(m_searchText, std::move(searchText), Property::searchText);
}

std::vector<VessraCard> CredentialPickerModel::visibleCards() const
{
    const std::lock_guard lock(m_mutex);
    // Both sides are folded the same way. A search of blanks only trims to an empty needle, which
    // finds every card.
    const std::string needle = searchFolded(PlatformKit::trimWhitespaceAndNewlines(m_searchText));
    std::vector<VessraCard> visible;
    for (const VessraCard& card : m_cards) {
        const bool chosen = card.id == m_selectedID;
        const bool found = needle.empty()
            || searchFolded(card.searchBlob()).find(needle) != std::string::npos;
        // The chosen card skips both filters, so the picker can still show its own selection while
        // a search excludes it. m_hint is read directly because hint() would lock the mutex a
        // second time.
        if (chosen || (m_hint.admits(card) && found)) {
            visible.push_back(card);
        }
    }
    return visible;
}

std::optional<VessraCard> CredentialPickerModel::selectedCard() const
{
    const std::lock_guard lock(m_mutex);
    // Compares with the stored text untrimmed: after setSelectedID(" a ") the card "a" is not
    // found.
    const auto found = std::find_if(m_cards.begin(), m_cards.end(),
                                    [&](const VessraCard& card) { return card.id == m_selectedID; });
    if (found == m_cards.end()) {
        return std::nullopt;
    }
    return *found;
}

VessraCard::Pin CredentialPickerModel::selectedPin() const
{
    return VessraCard::Pin(selectedID());
}

void CredentialPickerModel::setSelectedPin(const VessraCard::Pin& pin)
{
    setSelectedID(pin.rawValue());
}

std::string CredentialPickerModel::newCredentialURL() const
{
    // One copy serves the whole link, so a hint changed meanwhile cannot mix old and new values.
    const CredentialHint currentHint = hint();
    std::string url = "vessra://credential/new?consumer=" + percentEncoded(m_agentID);
    if (currentHint.kind && !currentHint.kind->empty()) {
        url += "&kind=" + percentEncoded(*currentHint.kind);
    }
    if (currentHint.host && !currentHint.host->empty()) {
        // The host is sent twice, also as the name of the new card: "a b" gives
        // &host=a%20b&name=a%20b.
        const std::string host = percentEncoded(*currentHint.host);
        url += "&host=" + host + "&name=" + host;
    }
    if (!currentHint.purpose.empty()) {
        url += "&purpose=" + percentEncoded(currentHint.purpose);
    }
    return url;
}

void CredentialPickerModel::load()
{
    assign(m_state, CredentialPickerState::loading(), Property::state);

    std::vector<VessraCard> loaded;
    try {
        loaded = m_client.selectableCredentials(selectedPin());
    } catch (const VessraClientKit::VessraClientError& error) {
        // An empty error text is replaced, so the view has a message to show.
        const std::string message = *error.what() != '\0' ? error.what() : "Vessra 응답 없음";
        assign(m_state, CredentialPickerState::vaultUnavailable(message), Property::state);
        return;
    } catch (const std::exception& error) {
        assign(m_state, CredentialPickerState::failed(error.what()), Property::state);
        return;
    }
    std::stable_sort(loaded.begin(), loaded.end(), namesAscending);
    // A copy is stored, because the list is counted again below without the lock.
    assign(m_cards, loaded, Property::cards);

    std::optional<std::string> active;
    try {
        for (const VessraClientKit::VessraTenantSummary& tenant : m_client.tenants()) {
            if (tenant.isActive) {
                active = tenant.id;
                break;
            }
        }
    } catch (const std::exception&) {
        // Without a tenant list the picker still works; checks use the fallback tenant.
    }
    // Assigned even when the tenant query failed, so a tenant from an earlier load is cleared and
    // check() falls back to personalTenantID.
    assign(m_tenantID, std::move(active), Property::tenantID);

    // The hint is read only now, so one set during the vault calls counts. The result is a
    // snapshot: setHint() alone does not recount it. Three cards of which the hint admits two give
    // ready(2, 3).
    const auto matching = std::count_if(loaded.begin(), loaded.end(),
                                        [hint = hint()](const VessraCard& card) { return hint.admits(card); });
    // Ready comes last, so whoever reacts to it finds the cards and the tenant already stored.
    assign(m_state, CredentialPickerState::ready(static_cast<int>(matching), static_cast<int>(loaded.size())),
           Property::state);
}

std::optional<VessraClientKit::VessraAccessCheck> CredentialPickerModel::check()
{
    const std::optional<VessraCard> card = selectedCard();
    if (!card) {
        return std::nullopt;
    }
    std::string fallbackTenant;
    {
        // Only the tenant is copied under the lock. The vault call below runs without it, so
        // readers on other threads do not wait for the vault.
        const std::lock_guard lock(m_mutex);
        fallbackTenant = m_tenantID.value_or(std::string(personalTenantID));
    }
    try {
        return m_client.check(*card, m_agentID, std::nullopt, fallbackTenant);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}
