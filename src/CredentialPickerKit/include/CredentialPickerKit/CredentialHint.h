#pragma once

#include "VessraClientKit/VessraCard.h"

#include <optional>
#include <string>

namespace CredentialPickerKit {

/// The kind of card a consumer expects. An absent or empty `kind` or `host` filters nothing.
struct CredentialHint {
    std::optional<std::string> kind{};  ///< compared exactly with the card's kind
    std::optional<std::string> host{};  ///< must occur, ignoring case, in the card's search text
    std::string purpose{};              ///< only travels to the vault app in the new-card link

    /// Whether the card fits the kind and the host word.
    [[nodiscard]] bool admits(const VessraClientKit::VessraCard& card) const;

    bool operator==(const CredentialHint&) const = default;
};

}  // namespace CredentialPickerKit
