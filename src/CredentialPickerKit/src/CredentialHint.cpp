#include "CredentialPickerKit/CredentialHint.h"

#include "PlatformKit/Text.h"

using namespace CredentialPickerKit;

bool CredentialHint::admits(const VessraClientKit::VessraCard& card) const
{
    if (kind && !kind->empty() && card.kind != *kind) {
        return false;
    }
    if (host && !host->empty()) {
        const std::string blob = PlatformKit::asciiLowercased(card.searchBlob());
        if (blob.find(PlatformKit::asciiLowercased(*host)) == std::string::npos) {
            return false;
        }
    }
    return true;
}
