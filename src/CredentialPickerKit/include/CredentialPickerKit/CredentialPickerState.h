#pragma once

#include <iosfwd>
#include <string>

namespace CredentialPickerKit {

/// Where loading the picker's cards stands.
struct CredentialPickerState {
    enum class Kind {
        idle,              ///< nothing loaded yet
        loading,           ///< a load is running
        ready,             ///< cards loaded: `total` of them, `matching` pass the hint
        failed,            ///< loading failed with an error that is not the vault client's
        vaultUnavailable,  ///< the vault client failed (helper missing, failing or unreadable)
    };

    Kind kind = Kind::idle;
    int matching = 0;
    int total = 0;
    std::string message{};

    [[nodiscard]] static CredentialPickerState idle() { return {}; }
    [[nodiscard]] static CredentialPickerState loading() { return {.kind = Kind::loading}; }
    [[nodiscard]] static CredentialPickerState ready(int matching, int total)
    {
        return {.kind = Kind::ready, .matching = matching, .total = total};
    }
    [[nodiscard]] static CredentialPickerState failed(std::string message)
    {
        return {.kind = Kind::failed, .message = std::move(message)};
    }
    [[nodiscard]] static CredentialPickerState vaultUnavailable(std::string message)
    {
        return {.kind = Kind::vaultUnavailable, .message = std::move(message)};
    }

    bool operator==(const CredentialPickerState&) const = default;
};

/// "ready(matching: 2, total: 3)", "failed(<message>)" …; for logs and test output.
std::ostream& operator<<(std::ostream& stream, const CredentialPickerState& state);

}  // namespace CredentialPickerKit
