#pragma once

#include "VessraClientKit/VessraAccessCheck.h"
#include "VessraClientKit/VessraAgentSummary.h"
#include "VessraClientKit/VessraCard.h"
#include "VessraClientKit/VessraCardGate.h"
#include "VessraClientKit/VessraCredentialContext.h"
#include "VessraClientKit/VessraSecret.h"
#include "VessraClientKit/VessraTenantSummary.h"
#include "VessraClientKit/VessraUseResult.h"

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace VessraClientKit {

/// The seam between the system and the Vessra vault. Every call asks the vault afresh;
/// nothing (agents, cards, tenants, secrets) is cached. Operations block until the
/// vault answers and may be called from any thread.
class VessraAccessClient {
public:
    virtual ~VessraAccessClient() = default;

    /// Every tenant, in the vault's order. Throws the client's error.
    [[nodiscard]] virtual std::vector<VessraTenantSummary> tenants() = 0;
    /// Every card of every tenant, in the vault's order. Throws the client's error.
    [[nodiscard]] virtual std::vector<VessraCard> credentials() = 0;
    /// May the context's agent use its card in its tenant; a denial is an answer.
    [[nodiscard]] virtual VessraAccessCheck check(const VessraCredentialContext& context) = 0;
    /// Runs `command` (program and arguments) with the card's secret made available.
    [[nodiscard]] virtual VessraUseResult use(const VessraCredentialContext& context,
                                             const std::vector<std::string>& command,
                                             std::optional<double> timeout) = 0;
    /// The card's secret, if the vault grants it.
    [[nodiscard]] virtual VessraSecret fetch(const VessraCredentialContext& context) = 0;
    /// The registered agents; a client that cannot list them answers none.
    [[nodiscard]] virtual std::vector<VessraAgentSummary> agents() { return {}; }

    // Shared operations built on the six above.

    /// The first enabled agent whose id begins with "app:<slug>@"; absent on any failure.
    [[nodiscard]] std::optional<std::string> registeredAgentIDForAppSlug(std::string_view appSlug);
    /// The first enabled agent registered for this executable (its own path, its
    /// symbolic link's target, or its application bundle); absent on any failure.
    [[nodiscard]] std::optional<std::string> registeredAgentIDForExecutablePath(const std::string& executablePath);
    /// The owner tenant of the card with exactly this id; absent on any failure.
    [[nodiscard]] std::optional<std::string> ownerTenantID(std::string_view credentialID);
    /// The selectable cards plus the pinned one, in the vault's order.
    [[nodiscard]] std::vector<VessraCard> selectableCredentials(const VessraCard::Pin& keeping);

    /// Fetches the secret, hands it to `body` and answers the body's value; the secret
    /// is dropped when the body returns.
    template <typename Body>
    auto withSecret(const VessraCredentialContext& context, Body&& body)
        -> std::invoke_result_t<Body, const VessraSecret&>
    {
        const VessraSecret secret = fetch(context);
        return std::forward<Body>(body)(secret);
    }

    /// The card-based forms: the context is the card's (explicit tenant, else its owner
    /// tenant, else the fallback).
    [[nodiscard]] VessraAccessCheck check(const VessraCard& card, const std::string& agentID,
                                          const std::optional<std::string>& tenantID,
                                          const std::string& fallbackTenantID);
    [[nodiscard]] VessraSecret fetch(const VessraCard& card, const std::string& agentID,
                                     const std::optional<std::string>& tenantID,
                                     const std::string& fallbackTenantID);
    [[nodiscard]] VessraUseResult use(const VessraCard& card, const std::string& agentID,
                                      const std::vector<std::string>& command,
                                      const std::optional<std::string>& tenantID,
                                      const std::string& fallbackTenantID, std::optional<double> timeout);

    /// The verdict for a pinned card, never failing: an empty pin, a failed check and a
    /// denial all come back as "not allowed" with the reason to show.
    [[nodiscard]] VessraCardGate gate(const VessraCard::Pin& pin, const std::string& fallbackAgentID,
                                      const std::string& fallbackTenantID, const std::string& deniedFallback,
                                      const std::optional<std::string>& agentID = std::nullopt,
                                      const std::optional<std::string>& tenantID = std::nullopt,
                                      const std::optional<VessraCard>& card = std::nullopt);
    /// The same with the pin given as text (trimmed).
    [[nodiscard]] VessraCardGate gate(std::string_view pin, const std::string& fallbackAgentID,
                                      const std::string& fallbackTenantID, const std::string& deniedFallback,
                                      const std::optional<std::string>& agentID = std::nullopt,
                                      const std::optional<std::string>& tenantID = std::nullopt,
                                      const std::optional<VessraCard>& card = std::nullopt);
    /// The same for a card: its trimmed id is the pin.
    [[nodiscard]] VessraCardGate gate(const VessraCard& card, const std::string& fallbackAgentID,
                                      const std::string& deniedFallback,
                                      const std::optional<std::string>& agentID,
                                      const std::optional<std::string>& tenantID,
                                      const std::string& fallbackTenantID);

protected:
    VessraAccessClient() = default;
    VessraAccessClient(const VessraAccessClient&) = default;
    VessraAccessClient& operator=(const VessraAccessClient&) = default;
};

}  // namespace VessraClientKit
