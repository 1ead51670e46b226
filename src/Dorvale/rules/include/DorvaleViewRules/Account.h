#pragma once

#include "DorvaleViewRules/TextLookup.h"

#include "DorvaleCore/VarnAccountStatus.h"

#include "PlatformKit/Environment.h"

#include <cstddef>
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

/// The endpoint row's notices as shown, each filled into its text; the override and the
/// malformed one never come together.
struct Notices {
    std::optional<std::string> override{};
    std::optional<std::string> malformed{};
    std::optional<std::string> drift{};

    bool operator==(const Notices&) const = default;
};
[[nodiscard]] Notices notices(const Endpoint& endpoint, const TextLookup& text);

/// What the pane's blocks show for the model's state.
struct Inputs {
    std::optional<DorvaleCore::VarnAccountStatus> account{};
    std::size_t productCount = 0;
    bool developerTools = false;
    std::optional<std::size_t> fleetAppCount{};  ///< absent before the first fleet list
    std::optional<std::string> softwareError{};
};

/// The account status group: the session's own name, the host when known, the plan.
struct StatusRows {
    std::string status{};
    std::optional<std::string> host{};
    std::string plan{};

    bool operator==(const StatusRows&) const = default;
};

/// Under the groups: the sign-out and web-site buttons, or the three sign-in blocks.
enum class LowerBlock { signedOutForms, signedInActions };

struct Blocks {
    std::string productCount{};              ///< "common.count"
    std::optional<std::string> fleetCount{};  ///< "common.monorepo_count", developer tools only
    std::optional<StatusRows> status{};       ///< only with an account status
    std::optional<std::string> syncIssue{};   ///< the box's error text, whatever the session
    LowerBlock lower = LowerBlock::signedOutForms;

    bool operator==(const Blocks&) const = default;
};
[[nodiscard]] Blocks blocks(const Inputs& inputs, const TextLookup& text);

}  // namespace DorvaleViewRules::Account
