/*
 * Asks Vessra whether a card may be used, or fetches the API key it holds. Both check() and
 * resolveAPIKey() first go through resolve(), which trims the given ids and looks up a missing
 * agent or tenant through the client. The two differ in how they refuse: check() returns the text
 * to show, resolveAPIKey() throws it as VarnVaultError.
 */
#include "VarnCoreKit/VessraVarnAccess.h"

#include "VarnCoreKit/VarnVaultError.h"

#include "VessraClientKit/VessraIdentity.h"

#include "PlatformKit/Text.h"

using namespace VarnCoreKit;
using VessraClientKit::VessraAccessClient;

namespace {

constexpr const char* noCardText = "Vault 카드가 선택되지 않았습니다.";
constexpr const char* notRegisteredText =
    "이 앱이 Vessra 에 등록돼 있지 않습니다. Vessra 에서 이 실행 경로로 에이전트를 등록하세요.";
constexpr const char* fetchFailedText = "Vessra에서 자격을 받지 못했습니다. grant 와 앱 실행 경로 등록을 확인하세요.";
constexpr const char* emptySecretText = "이 카드에는 비밀이 아직 없습니다. Vessra에서 채우세요.";
constexpr const char* checkFailedText = "Vessra 권한 확인에 실패했습니다. Vessra 앱과 grant 상태를 확인하세요.";
constexpr const char* deniedText = "Vessra에서 Varn에 이 카드의 사용 권한을 부여하세요.";

// Makes blank the same as absent, so a field holding only spaces falls through to the lookup or
// default text. " a " gives "a", "  " gives nothing.
std::optional<std::string> nonBlank(const std::optional<std::string>& value)
{
    if (!value) {
        return std::nullopt;
    }
    std::string trimmed = PlatformKit::trimWhitespaceAndNewlines(*value);
    return trimmed.empty() ? std::nullopt : std::optional<std::string>(std::move(trimmed));
}

// The card, the agent and the tenant of one vault question, or the refusal to show.
struct Resolution {
    // Filled only when `refusal` is empty, so callers have to test the refusal first.
    VessraClientKit::VessraCredentialContext context;
    std::optional<std::string> refusal;
};

// Goes from card to agent to tenant and stops at the first refusal, so a blank card costs no
// client call. An id that is given wins over a lookup.
Resolution resolve(const std::string& credentialID, const std::optional<std::string>& tenantID,
                   const std::optional<std::string>& agentID, VessraAccessClient& client)
{
    const std::string card = PlatformKit::trimWhitespaceAndNewlines(credentialID);
    if (card.empty()) {
        return Resolution{{}, noCardText};
    }
    std::optional<std::string> agent = nonBlank(agentID);
    if (!agent) {
        agent = nonBlank(VessraVarnAccess::resolveAgentID(client));
    }
    if (!agent) {
        return Resolution{{}, notRegisteredText};
    }
    std::optional<std::string> tenant = nonBlank(tenantID);
    if (!tenant) {
        tenant = nonBlank(VessraVarnAccess::resolveTenantID(card, client));
    }
    // A tenant that is neither given nor found is no refusal, unlike a missing card or agent: the
    // question still goes to the client.
    return Resolution{{.tenantID = tenant.value_or(""), .credentialID = card, .agentID = *agent}, std::nullopt};
}

}  // namespace

std::optional<std::string> VessraVarnAccess::resolveAgentID(VessraAccessClient& client,
                                                            const std::optional<std::string>& executablePath)
{
    // Without a path, the agent is looked up by the default executable path, so the registration
    // has to match where the program runs from.
    return client.registeredAgentIDForExecutablePath(
        executablePath.value_or(VessraClientKit::VessraIdentity::defaultExecutablePath()));
}

std::optional<std::string> VessraVarnAccess::resolveTenantID(const std::string& credentialID,
                                                             VessraAccessClient& client)
{
    return client.ownerTenantID(credentialID);
}

VessraVarnAccess::CheckResult VessraVarnAccess::check(const std::string& credentialID,
                                                      const std::optional<std::string>& tenantID,
                                                      const std::optional<std::string>& agentID,
                                                      VessraAccessClient& client)
{
    const Resolution resolution = resolve(credentialID, tenantID, agentID, client);
    if (resolution.refusal) {
        return CheckResult{false, resolution.refusal};
    }
    try {
        const VessraClientKit::VessraAccessCheck answer = client.check(resolution.context);
        if (answer.allowed) {
            return CheckResult{true, std::nullopt};
        }
        // The reason given by Vessra is preferred; the general text stands in when it is absent or
        // blank.
        return CheckResult{false, nonBlank(answer.reason).value_or(deniedText)};
    } catch (const std::exception&) {
        // A failed question counts as not allowed, with a text of its own so that it can be told
        // from a denial.
        return CheckResult{false, checkFailedText};
    }
}

std::string VessraVarnAccess::resolveAPIKey(const std::string& credentialID, const std::optional<std::string>& tenantID,
                                            const std::optional<std::string>& agentID, VessraAccessClient& client)
{
    const Resolution resolution = resolve(credentialID, tenantID, agentID, client);
    if (resolution.refusal) {
        throw VarnVaultError(*resolution.refusal);
    }
    std::string key;
    try {
        // Trimmed so that a newline stored along with the secret does not become part of the key.
        key = PlatformKit::trimWhitespaceAndNewlines(client.fetch(resolution.context).value);
    } catch (const std::exception&) {
        throw VarnVaultError(fetchFailedText);
    }
    // Tested after the try block, so that a card without a secret keeps its own message and is not
    // reported as a failed fetch.
    if (key.empty()) {
        throw VarnVaultError(emptySecretText);
    }
    return key;
}
