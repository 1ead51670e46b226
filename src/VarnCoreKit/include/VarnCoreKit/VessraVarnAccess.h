#pragma once

#include "VessraClientKit/VessraAccessClient.h"

#include <optional>
#include <string>

namespace VarnCoreKit {

/// Turns the vault card chosen for the store into the store key, asking the vault afresh
/// on every call (nothing is cached). With neither tenant nor agent given, one key costs
/// three vault questions: the agent list, the card list and the fetch.
namespace VessraVarnAccess {

/// May this application use the card; `reason` is absent when allowed.
struct CheckResult {
    bool allowed = false;
    std::optional<std::string> reason{};

    bool operator==(const CheckResult&) const = default;
};

/// The agent the vault has registered for the executable (default: this program's path);
/// absent when none or when the vault cannot be asked.
[[nodiscard]] std::optional<std::string> resolveAgentID(VessraClientKit::VessraAccessClient& client,
                                                        const std::optional<std::string>& executablePath = std::nullopt);

/// The card's owner tenant; absent for an unknown card or any failure.
[[nodiscard]] std::optional<std::string> resolveTenantID(const std::string& credentialID,
                                                         VessraClientKit::VessraAccessClient& client);

/// Never throws: every failure is a not-allowed result with the reason to show.
[[nodiscard]] CheckResult check(const std::string& credentialID, const std::optional<std::string>& tenantID,
                                const std::optional<std::string>& agentID,
                                VessraClientKit::VessraAccessClient& client);

/// The card's secret, trimmed. Throws VarnVaultError with a Korean message; the vault's
/// own error texts are never passed on.
[[nodiscard]] std::string resolveAPIKey(const std::string& credentialID, const std::optional<std::string>& tenantID,
                                        const std::optional<std::string>& agentID,
                                        VessraClientKit::VessraAccessClient& client);

}  // namespace VessraVarnAccess

}  // namespace VarnCoreKit
