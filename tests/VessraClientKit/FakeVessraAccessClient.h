/*
 * Lets tests drive the access client's shared logic from memory, without starting a helper
 * program. The larger fake notes a call before it looks at that operation's failure switch, so a
 * call that throws still leaves its trace, and only then answers from the public fields a test has
 * filled in. The smaller one gives value-initialised answers and leaves agents() to the base
 * class, which shows what callers get when a client has no agent list of its own.
 */
#pragma once

#include "VessraClientKit/VessraAccessClient.h"
#include "VessraClientKit/VessraClientError.h"

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace VessraTesting {

/// An in-memory vault: canned answers, a failure switch per operation, and a record of
/// what was asked. Failures throw `error` (a VessraClientError by default).
class FakeVessraAccessClient final : public VessraClientKit::VessraAccessClient {
public:
    std::vector<VessraClientKit::VessraTenantSummary> tenantList;
    std::vector<VessraClientKit::VessraCard> cardList;
    std::vector<VessraClientKit::VessraAgentSummary> agentList;
    // While this is empty, check() allows every context and echoes its ids back.
    std::function<VessraClientKit::VessraAccessCheck(const VessraClientKit::VessraCredentialContext&)> checkAnswer;

    bool failTenants = false;
    bool failCredentials = false;
    bool failAgents = false;
    bool failCheck = false;
    // This is called, not thrown, so a replacement has to throw by itself. If it returns normally,
    // the failing operation carries on and gives its canned answer.
    std::function<void()> error = [] {
        throw VessraClientKit::VessraClientError::commandFailed(127, "vessra: not found");
    };

    int tenantCalls = 0;
    int credentialCalls = 0;
    int agentCalls = 0;
    std::vector<VessraClientKit::VessraCredentialContext> checkedContexts;
    // fetch() records its contexts but has no failure switch; use() has neither a record nor a
    // switch.
    std::vector<VessraClientKit::VessraCredentialContext> fetchedContexts;

    using VessraAccessClient::check;
    using VessraAccessClient::fetch;
    using VessraAccessClient::use;

    std::vector<VessraClientKit::VessraTenantSummary> tenants() override
    {
        ++tenantCalls;
        failIf(failTenants);
        return tenantList;
    }

    std::vector<VessraClientKit::VessraCard> credentials() override
    {
        ++credentialCalls;
        failIf(failCredentials);
        return cardList;
    }

    // Overriding one overload hides the base class's others of the same name, so the
    // using-declarations above are needed for tests to reach them through this type.
    VessraClientKit::VessraAccessCheck check(const VessraClientKit::VessraCredentialContext& context) override
    {
        checkedContexts.push_back(context);
        failIf(failCheck);
        if (checkAnswer) {
            return checkAnswer(context);
        }
        return VessraClientKit::VessraAccessCheck{.credentialID = context.credentialID,
                                                  .agentID = context.agentID,
                                                  .tenantID = context.tenantID,
                                                  .allowed = true};
    }

    VessraClientKit::VessraUseResult use(const VessraClientKit::VessraCredentialContext&,
                                         const std::vector<std::string>&, std::optional<double>) override
    {
        return {};
    }

    VessraClientKit::VessraSecret fetch(const VessraClientKit::VessraCredentialContext& context) override
    {
        fetchedContexts.push_back(context);
        // The value is six characters long, and the withSecret test counts on that length.
        return VessraClientKit::VessraSecret{.credentialID = context.credentialID, .value = "s3cret"};
    }

    std::vector<VessraClientKit::VessraAgentSummary> agents() override
    {
        ++agentCalls;
        failIf(failAgents);
        return agentList;
    }

private:
    void failIf(bool fail) const
    {
        if (fail) {
            error();
        }
    }
};

/// A client that only has the six operations' minimum: agents() keeps its default.
class ListlessVessraClient final : public VessraClientKit::VessraAccessClient {
public:
    std::vector<VessraClientKit::VessraTenantSummary> tenants() override { return {}; }
    std::vector<VessraClientKit::VessraCard> credentials() override { return {}; }
    VessraClientKit::VessraAccessCheck check(const VessraClientKit::VessraCredentialContext&) override { return {}; }
    VessraClientKit::VessraUseResult use(const VessraClientKit::VessraCredentialContext&,
                                         const std::vector<std::string>&, std::optional<double>) override
    {
        return {};
    }
    VessraClientKit::VessraSecret fetch(const VessraClientKit::VessraCredentialContext&) override { return {}; }
};

}  // namespace VessraTesting
