/*
 * Turns the model's state into what the view shows, and passes on selection changes as choices.
 * States other than ready return early with a block and at most a message; ready goes on to the
 * link, the options and the status row.
 */
#include "CredentialPickerKit/CredentialPickerPresentation.h"

#include "PlatformKit/Text.h"

using namespace CredentialPickerKit;

CredentialPickerPresentation CredentialPickerPresentation::of(const CredentialPickerModel& model)
{
    CredentialPickerPresentation shown;
    const CredentialPickerState state = model.state();
    switch (state.kind) {
    case CredentialPickerState::Kind::idle:
    case CredentialPickerState::Kind::loading:
        shown.block = Block::loading;
        return shown;
    case CredentialPickerState::Kind::vaultUnavailable:
        shown.block = Block::vaultUnavailable;
        shown.message = state.message;
        return shown;
    case CredentialPickerState::Kind::failed:
        shown.block = Block::failed;
        shown.message = state.message;
        return shown;
    case CredentialPickerState::Kind::ready:
        break;
    }
    const std::string selected = model.selectedID();
    const std::string url = model.newCredentialURL();
    if (!url.empty()) {
        shown.newCredentialURL = url;
    }
    // A chosen id keeps the picker even when nothing matches, so the user can still switch to the
    // none option.
    if (state.matching == 0 && selected.empty()) {
        shown.block = Block::empty;
        return shown;
    }
    shown.block = Block::cards;
    // 40 cards show no search field, 41 do. The total ignores the search text, so typing cannot
    // hide the field.
    shown.showsSearchField = state.total > searchThreshold;
    shown.options.push_back({"", "선택 안 함", ""});
    for (const VessraClientKit::VessraCard& card : model.visibleCards()) {
        shown.options.push_back({card.id, card.name, card.subtitle()});
    }
    if (const auto card = model.selectedCard()) {
        // An unknown secretStored counts as not ready.
        shown.statusRow = StatusRow{card->secretStored.value_or(false), card->providerID()};
    }
    return shown;
}

CredentialPickerSelection::CredentialPickerSelection(std::function<void(const std::string&)> onSelect)
    : m_onSelect(std::move(onSelect))
{
}

void CredentialPickerSelection::appeared(const std::string& selection)
{
    // Only the first appearance sets the starting value.
    if (!m_last) {
        m_last = selection;
    }
}

void CredentialPickerSelection::changed(const std::string& selection)
{
    if (!m_last || *m_last == selection) {
        return;
    }
    // Stored before the callback, so a nested change is compared with the new value.
    m_last = selection;
    if (m_onSelect) {
        m_onSelect(PlatformKit::trimWhitespaceAndNewlines(selection));
    }
}
