/*
 * Builds the vault's higher-level questions on its basic calls: which agent id a program is
 * registered under, which tenant owns a card, and whether a card may be used. The card overloads
 * of check, fetch and use turn the card into a context and hand it to the context overloads, and
 * the gate overloads end in the one that takes a Pin. The lookups and gate turn a failing vault
 * call into an empty result or a refusal, while selectableCredentials and the card overloads let
 * the exception through. No listing is kept between calls, so each lookup asks the vault again.
 */
#include "VessraClientKit/VessraAccessClient.h"

#include "VessraClientKit/VessraIdentity.h"
#include "VessraClientKit/VessraPathMatch.h"

#include "PlatformKit/Text.h"

#include <algorithm>
#include <exception>

using namespace VessraClientKit;

std::optional<std::string> VessraAccessClient::registeredAgentIDForAppSlug(std::string_view appSlug)
{
    std::vector<VessraAgentSummary> registered;
    try {
        registered = agents();
    } catch (const std::exception&) {
        // A failed listing looks the same as no match, so a caller needs just one fallback path.
        return std::nullopt;
    }
    // The closing "@" ends the slug: "notes" gives "app:notes@", which does not match an agent
    // named "app:notes2@x".
    const std::string prefix = "app:" + std::string(appSlug) + "@";
    for (const VessraAgentSummary& agent : registered) {
        // The first enabled match in the vault's listing order wins.
        if (agent.enabled && agent.id.starts_with(prefix)) {
            return agent.id;
        }
    }
    return std::nullopt;
}

std::optional<std::string> VessraAccessClient::registeredAgentIDForExecutablePath(const std::string& executablePath)
{
    std::vector<VessraAgentSummary> registered;
    try {
        registered = agents();
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // Only the running program's path is expanded into links and bundles; the registered path is
    // merely normalized. A program inside "/Apps/Foo.app" therefore matches an agent registered
    // for the bundle itself.
    const std::vector<std::string> candidates = VessraPathMatch::candidates(executablePath);
    for (const VessraAgentSummary& agent : registered) {
        if (!agent.enabled) {
            continue;
        }
        const std::string path = VessraPathMatch::normalize(agent.executablePath);
        if (std::find(candidates.begin(), candidates.end(), path) != candidates.end()) {
            return agent.id;
        }
    }
    return std::nullopt;
}

std::optional<std::string> VessraAccessClient::ownerTenantID(std::string_view credentialID)
{
    std::vector<VessraCard> cards;
    try {
        cards = credentials();
    } catch (const std::exception&) {
        return std::nullopt;
    }
    for (const VessraCard& card : cards) {
        if (card.id == credentialID) {
            // A card without an owner gives the same empty result as an unknown id.
            return card.ownerTenantID;
        }
    }
    return std::nullopt;
}

std::vector<VessraCard> VessraAccessClient::selectableCredentials(const VessraCard::Pin& keeping)
{
    return VessraCard::selectable(credentials(), keeping);
}

VessraAccessCheck VessraAccessClient::check(const VessraCard& card, const std::string& agentID,
                                            const std::optional<std::string>& tenantID,
                                            const std::string& fallbackTenantID)
{
    return check(card.context(agentID, tenantID, fallbackTenantID));
}

VessraSecret VessraAccessClient::fetch(const VessraCard& card, const std::string& agentID,
                                       const std::optional<std::string>& tenantID,
                                       const std::string& fallbackTenantID)
{
    return fetch(card.context(agentID, tenantID, fallbackTenantID));
}

VessraUseResult VessraAccessClient::use(const VessraCard& card, const std::string& agentID,
                                        const std::vector<std::string>& command,
                                        const std::optional<std::string>& tenantID,
                                        const std::string& fallbackTenantID, std::optional<double> timeout)
{
    return use(card.context(agentID, tenantID, fallbackTenantID), command, timeout);
}

VessraCardGate VessraAccessClient::gate(const VessraCard::Pin& pin, const std::string& fallbackAgentID,
                                        const std::string& fallbackTenantID, const std::string& deniedFallback,
                                        const std::optional<std::string>& agentID,
                                        const std::optional<std::string>& tenantID,
                                        const std::optional<VessraCard>& card)
{
    // An empty pin is refused before any vault call is made.
    if (pin.isEmpty()) {
        return VessraCardGate{.allowed = false, .reason = std::string(VessraCardGate::emptyPinReason)};
    }
    const std::string agent = VessraIdentity::resolve(agentID, fallbackAgentID, *this);

    // Unlike VessraIdentity::resolveTenant, the vault is not asked for the owner here.
    std::string tenant = fallbackTenantID;
    // A blank tenant counts as not given: with " " as tenantID and a card owned by "t1", the check
    // names "t1". The fallback stays when both are blank or absent.
    if (std::string given = tenantID ? PlatformKit::trimWhitespaceAndNewlines(*tenantID) : std::string(); !given.empty()) {
        tenant = std::move(given);
    } else if (card && card->ownerTenantID) {
        if (std::string owner = PlatformKit::trimWhitespaceAndNewlines(*card->ownerTenantID); !owner.empty()) {
            tenant = std::move(owner);
        }
    }

    VessraAccessCheck answer;
    try {
        answer = check(VessraCredentialContext{.tenantID = tenant, .credentialID = pin.rawValue(), .agentID = agent});
    } catch (const std::exception&) {
        // A check that cannot be completed refuses; only an answer that says allowed opens the
        // gate.
        return VessraCardGate{.allowed = false, .reason = std::string(VessraCardGate::checkFailedReason)};
    }
    if (answer.allowed) {
        return VessraCardGate{.allowed = true, .reason = std::nullopt};
    }
    // A blank reason from the vault is replaced, so the caller's own text explains the denial.
    std::string reason = answer.reason ? PlatformKit::trimWhitespaceAndNewlines(*answer.reason) : std::string();
    if (reason.empty()) {
        reason = deniedFallback;
    }
    return VessraCardGate{.allowed = false, .reason = std::move(reason)};
}

VessraCardGate VessraAccessClient::gate(std::string_view pin, const std::string& fallbackAgentID,
                                        const std::string& fallbackTenantID, const std::string& deniedFallback,
                                        const std::optional<std::string>& agentID,
                                        const std::optional<std::string>& tenantID,
                                        const std::optional<VessraCard>& card)
{
    // The Pin constructor trims the text, so surrounding whitespace never reaches the vault.
    return gate(VessraCard::Pin(pin), fallbackAgentID, fallbackTenantID, deniedFallback, agentID, tenantID, card);
}

VessraCardGate VessraAccessClient::gate(const VessraCard& card, const std::string& fallbackAgentID,
                                        const std::string& deniedFallback,
                                        const std::optional<std::string>& agentID,
                                        const std::optional<std::string>& tenantID,
                                        const std::string& fallbackTenantID)
{
    // The card goes along with its pin so that its owner tenant can be used. Here fallbackTenantID
    // comes last in the parameter list, unlike in the pin overloads; all are strings, so the
    // compiler would not notice a swap.
    return gate(card.pin(), fallbackAgentID, fallbackTenantID, deniedFallback, agentID, tenantID, card);
}
