#pragma once

#include <optional>
#include <string>

namespace VarnCoreKit {

/// The vault-card sign-in kept in `credentials.env`: the card whose secret is the store
/// key, and the store base URL in force when it was chosen. Never the secret itself.
struct Credentials {
    std::optional<std::string> vaultCredentialID{};  ///< as read; may be present and empty
    std::optional<std::string> baseURL{};

    /// A non-blank card id and a base URL with scheme http or https and a host.
    [[nodiscard]] bool isReady() const;

    bool operator==(const Credentials&) const = default;
};

}  // namespace VarnCoreKit
