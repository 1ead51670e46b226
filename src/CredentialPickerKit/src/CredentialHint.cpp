/*
 * Decides whether a card fits a hint: the kind must match exactly and the folded host must occur
 * in the card's folded search text, while absent or empty fields pass.
 */
#include "CredentialPickerKit/CredentialHint.h"

#include "SearchFolding.h"

using namespace CredentialPickerKit;

bool CredentialHint::admits(const VessraClientKit::VessraCard& card) const
{
    if (kind && !kind->empty() && card.kind != *kind) {
        return false;
    }
    if (host && !host->empty()) {
        if (searchFolded(card.searchBlob()).find(searchFolded(*host)) == std::string::npos) {
            return false;
        }
    }
    return true;
}
