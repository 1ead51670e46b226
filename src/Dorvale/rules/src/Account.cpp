#include "DorvaleViewRules/Account.h"

#include "DorvaleCore/VarnEndpoint.h"

using namespace DorvaleViewRules;
using DorvaleCore::VarnAccountSessionState;

Account::Enabled Account::enabled(const Fields& fields, bool busy)
{
    Enabled result;
    result.syncRetry = !busy;
    result.switchToWeb = !busy;
    result.signInWeb = !busy;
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
