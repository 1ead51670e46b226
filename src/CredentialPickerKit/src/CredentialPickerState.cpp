/*
 * Writes a load state as one short text, with the counts for ready and the message, unescaped, for
 * the two failure kinds.
 */
#include "CredentialPickerKit/CredentialPickerState.h"

#include <ostream>

using namespace CredentialPickerKit;

std::ostream& CredentialPickerKit::operator<<(std::ostream& stream, const CredentialPickerState& state)
{
    switch (state.kind) {
    case CredentialPickerState::Kind::idle:
        return stream << "idle";
    case CredentialPickerState::Kind::loading:
        return stream << "loading";
    case CredentialPickerState::Kind::ready:
        return stream << "ready(matching: " << state.matching << ", total: " << state.total << ")";
    case CredentialPickerState::Kind::failed:
        return stream << "failed(" << state.message << ")";
    case CredentialPickerState::Kind::vaultUnavailable:
        return stream << "vaultUnavailable(" << state.message << ")";
    }
    // Reached only by a kind outside the enumerators; nothing is written for it.
    return stream;
}
