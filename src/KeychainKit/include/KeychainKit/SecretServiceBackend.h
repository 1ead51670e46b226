#pragma once

#include "KeychainKit/KeychainBackend.h"

namespace KeychainKit {

/// The session's Secret Service (gnome-keyring, KWallet …) through libsecret. Items carry
/// the attributes "service" and "account". Nothing here unlocks a collection or shows a
/// prompt: without a reachable, unlocked Secret Service a read fails and a change
/// fails with its reason. Calls are synchronous and may come from any thread.
class SecretServiceBackend final : public KeychainBackend {
public:
    /// The one instance; it lives until the process ends, so a read that outlasts its
    /// store's time-out stays safe.
    [[nodiscard]] static SecretServiceBackend& shared();

    KeychainRead copyMatching(const std::string& service, const std::string& account) override;
    std::vector<std::string> accounts(const std::string& service) override;
    KeychainStatus update(const std::string& service, const std::string& account, std::string_view value,
                          const std::string& accessible) override;
    KeychainStatus add(const std::string& service, const std::string& account, std::string_view value,
                       const std::string& accessible, const std::optional<KeychainAccess>& access) override;
    KeychainStatus remove(const std::string& service, const std::string& account) override;

private:
    SecretServiceBackend() = default;
};

}  // namespace KeychainKit
