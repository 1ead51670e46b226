/*
 * Turns account state into what the account view shows: which controls can be used, the endpoint
 * notices, and the status, plan and count texts. blocks() builds on planValue(), statusValue() and
 * showsSignedInActions(), while notices() takes the Endpoint that endpoint() has read from the
 * environment and the saved address. No state is kept here; texts come from the lookup the caller
 * passes in, and their slots are filled here.
 */
#include "DorvaleViewRules/Account.h"

#include "DorvaleCore/VarnEndpoint.h"

#include "LocalizationKit/CLILocalization.h"

using namespace DorvaleViewRules;
using DorvaleCore::VarnAccountSessionState;

Account::Enabled Account::enabled(const Fields& fields, bool busy)
{
    Enabled result;
    result.syncRetry = !busy;
    result.switchToWeb = !busy;
    result.signInWeb = !busy;
    // Only emptiness is tested, so a field holding just blanks still enables its button.
    result.signInPassword = !busy && !fields.email.empty() && !fields.password.empty();
    result.signInVault = !busy && !fields.vaultCard.empty();
    result.applyToken = !busy && !fields.token.empty();
    return result;
}

bool Account::showsSignedInActions(const std::optional<DorvaleCore::VarnAccountStatus>& account)
{
    return account && account->session == VarnAccountSessionState::signedIn;
}

std::string_view Account::statusValue(VarnAccountSessionState session)
{
    return DorvaleCore::rawValue(session);
}

Account::PlanValue Account::planValue(const DorvaleCore::VarnAccountStatus& account)
{
    // Exactly one of text and key is meant to be used: a present label goes out as text with an
    // empty key, otherwise the key names a text to look up.
    if (account.planLabel) {
        return {*account.planLabel, {}};
    }
    return {{}, account.session == VarnAccountSessionState::signedIn ? "common.signedIn" : "common.none"};
}

Account::Endpoint Account::endpoint(const PlatformKit::EnvironmentMap& environment,
                                    const std::optional<std::string>& savedBaseURL)
{
    return {DorvaleCore::VarnEndpoint::resolved(environment), DorvaleCore::VarnEndpoint::override(environment),
            DorvaleCore::VarnEndpoint::malformedOverride(environment),
            DorvaleCore::VarnEndpoint::drift(savedBaseURL, environment)};
}

Account::Notices Account::notices(const Endpoint& endpoint, const TextLookup& text)
{
    using LocalizationKit::CLILocalization::substituteSlots;
    const std::string name(DorvaleCore::VarnEndpoint::overrideEnvKey);
    Notices result;
    // Override and malformed exclude each other, with the override first. Drift is tested
    // separately, so its notice can stand beside either one.
    if (endpoint.override) {
        result.override = substituteSlots(text("account.endpoint_override"), {name, *endpoint.override});
    } else if (endpoint.malformed) {
        result.malformed = substituteSlots(text("account.endpoint_malformed"), {name, *endpoint.malformed});
    }
    if (endpoint.drift) {
        result.drift = substituteSlots(text("account.endpoint_drift"), {*endpoint.drift});
    }
    return result;
}

Account::Blocks Account::blocks(const Inputs& inputs, const TextLookup& text)
{
    using LocalizationKit::CLILocalization::substituteSlots;
    Blocks result;
    result.productCount = substituteSlots(text("common.count"), {std::to_string(inputs.productCount)});
    if (inputs.developerTools) {
        // With developer tools on, an absent fleet count is written as 0 instead of dropping the
        // line.
        result.fleetCount =
            substituteSlots(text("common.monorepo_count"), {std::to_string(inputs.fleetAppCount.value_or(0))});
    }
    if (inputs.account) {
        const PlanValue plan = planValue(*inputs.account);
        // Only a key goes through the lookup; a plan label is shown exactly as it was given.
        result.status = StatusRows{std::string(statusValue(inputs.account->session)), inputs.account->accountLabel,
                                   plan.key.empty() ? plan.text : text(std::string(plan.key))};
    }
    result.syncIssue = inputs.softwareError;
    // No account at all leads to the signed-out forms, just like any session state other than
    // signedIn.
    result.lower = showsSignedInActions(inputs.account) ? LowerBlock::signedInActions : LowerBlock::signedOutForms;
    return result;
}
