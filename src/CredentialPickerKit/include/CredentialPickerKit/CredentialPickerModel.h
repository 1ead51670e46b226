#pragma once

#include "CredentialPickerKit/CredentialHint.h"
#include "CredentialPickerKit/CredentialPickerState.h"

#include "VessraClientKit/VessraAccessCheck.h"
#include "VessraClientKit/VessraAccessClient.h"
#include "VessraClientKit/VessraCard.h"

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace CredentialPickerKit {

/// The model behind the vault-card picker: the cards the user may choose (sorted by
/// name), the chosen card id, the search text and the hint filter, the link that asks
/// the vault app for a fitting new card, and an access check of the chosen card.
/// Only the card id leaves the picker; no secret is fetched here.
///
/// load() and check() block on the vault and may run on a worker thread; every member
/// may be read from any thread. Each change of a stored member is reported to the
/// change handler (after the change, outside the model's lock, on the thread that made
/// it); writing a value equal to the current one reports nothing.
class CredentialPickerModel final {
public:
    enum class Property { cards, state, selectedID, hint, searchText, tenantID };
    using ChangeHandler = std::function<void(Property)>;

    /// The tenant checks fall back to when the vault names no active tenant.
    static constexpr std::string_view personalTenantID = "tenant:personal";

    /// Asks the vault nothing. The selection is stored trimmed.
    CredentialPickerModel(std::string agentID, std::string_view selectedID, CredentialHint hint,
                          VessraClientKit::VessraAccessClient& client);
    CredentialPickerModel(const CredentialPickerModel&) = delete;
    CredentialPickerModel& operator=(const CredentialPickerModel&) = delete;

    void setChangeHandler(ChangeHandler handler);

    [[nodiscard]] std::vector<VessraClientKit::VessraCard> cards() const;
    [[nodiscard]] CredentialPickerState state() const;
    [[nodiscard]] std::string selectedID() const;
    /// Stored as given (the picker's binding); "" means no card.
    void setSelectedID(std::string selectedID);
    [[nodiscard]] CredentialHint hint() const;
    void setHint(CredentialHint hint);
    [[nodiscard]] const std::string& agentID() const { return m_agentID; }
    [[nodiscard]] std::string searchText() const;
    void setSearchText(std::string searchText);

    /// The chosen card always; every other card that passes the hint and contains the
    /// trimmed search text (both sides lower-cased).
    [[nodiscard]] std::vector<VessraClientKit::VessraCard> visibleCards() const;
    /// The first loaded card whose id equals selectedID() exactly.
    [[nodiscard]] std::optional<VessraClientKit::VessraCard> selectedCard() const;
    [[nodiscard]] VessraClientKit::VessraCard::Pin selectedPin() const;
    void setSelectedPin(const VessraClientKit::VessraCard::Pin& pin);
    /// vessra://credential/new?consumer=…[&kind=…][&host=…&name=…][&purpose=…]
    [[nodiscard]] std::string newCredentialURL() const;

    /// Loads the selectable cards (keeping the chosen one) and the active tenant. Never
    /// throws: the outcome is in state(). A failure keeps the previous cards.
    void load();
    /// The vault's access check of the chosen card; absent when nothing is chosen, the
    /// card is not loaded, or the check fails.
    [[nodiscard]] std::optional<VessraClientKit::VessraAccessCheck> check();

private:
    template <typename T>
    void assign(T& field, T value, Property property);
    void notify(Property property) const;

    const std::string m_agentID;
    VessraClientKit::VessraAccessClient& m_client;

    mutable std::mutex m_mutex;
    std::vector<VessraClientKit::VessraCard> m_cards;
    CredentialPickerState m_state;
    std::string m_selectedID;
    CredentialHint m_hint;
    std::string m_searchText;
    std::optional<std::string> m_tenantID;
    ChangeHandler m_onChange;
};

}  // namespace CredentialPickerKit
