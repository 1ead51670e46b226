#pragma once

#include "DorvaleCore/VarnAccountStatus.h"

#include "PlatformKit/Environment.h"

#include <optional>
#include <string>
#include <string_view>

/// The account pane's rules: which buttons are enabled, which lower block and status
/// rows it shows, and the store endpoint's notices.
namespace DorvaleViewRules::Account {

/// The sign-in form's fields as typed (never trimmed: spaces count as filled).
struct Fields {
    std::string email{};
    std::string password{};
    std::string token{};
    std::string vaultCard{};
};

/// Enabled buttons. Sign-out and the two web-site buttons are never disabled.
struct Enabled {
    bool syncRetry = false;        ///< "account.sync_retry"
    bool switchToWeb = false;      ///< "account.switch_web_sign_in"
    bool signInWeb = false;        ///< "account.sign_in_web"
    bool signInPassword = false;   ///< "action.sign_in"
    bool signInVault = false;      ///< "account.sign_in_vault"
    bool applyToken = false;       ///< "account.apply_token"

    bool operator==(const Enabled&) const = default;
};
[[nodiscard]] Enabled enabled(const Fields& fields, bool busy);

/// Signed-in actions only for a present, signed-in status; the forms otherwise.
[[nodiscard]] bool showsSignedInActions(const std::optional<DorvaleCore::VarnAccountStatus>& account);
/// The status row's value: the session's own name, not looked up.
[[nodiscard]] std::string_view statusValue(DorvaleCore::VarnAccountSessionState session);
/// The plan row: the plan label when present (`text`), else the key of "common.signedIn"
/// when signed in, else "common.none".
struct PlanValue {
    std::string text{};
    std::string_view key{};

    bool operator==(const PlanValue&) const = default;
};
[[nodiscard]] PlanValue planValue(const DorvaleCore::VarnAccountStatus& account);

/// The endpoint row's values, from the process environment and the saved base URL.
struct Endpoint {
    std::string resolved{};
    std::optional<std::string> override{};   ///< "account.endpoint_override" (name, value)
    std::optional<std::string> malformed{};  ///< "account.endpoint_malformed" (name, value)
    std::optional<std::string> drift{};      ///< "account.endpoint_drift" (saved value)

    bool operator==(const Endpoint&) const = default;
};
[[nodiscard]] Endpoint endpoint(const PlatformKit::EnvironmentMap& environment,
                                const std::optional<std::string>& savedBaseURL);

}  // namespace DorvaleViewRules::Account
