#pragma once

#include "PlatformKit/Json.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace DorvaleCore {

/// Whether the store account is signed in. JSON: the case name.
enum class VarnAccountSessionState { signedOut, signedIn, unknown };

[[nodiscard]] std::string_view rawValue(VarnAccountSessionState state);
/// Absent for a text that is not a case name.
[[nodiscard]] std::optional<VarnAccountSessionState> sessionStateFromRawValue(std::string_view raw);

/// The store account as the hub reports it.
struct VarnAccountStatus {
    VarnAccountSessionState session = VarnAccountSessionState::signedOut;
    std::optional<std::string> accountLabel{};  ///< the store host the account talks to
    std::optional<std::string> planLabel{};     ///< "device-sso" or "vault-card"; absent when signed out
    std::string signInURL{};                    ///< the store base URL in force

    /// "account:signed-out", "account:unknown", or "account:signed-in host=<label>" with
    /// the production host standing in for a missing label.
    [[nodiscard]] std::string summaryLine() const;

    /// Absent optional fields are left out.
    [[nodiscard]] PlatformKit::JsonValue toJson() const;
    /// Throws PlatformKit::JsonDecodeError: a missing or mistyped required key, an
    /// unknown session.
    [[nodiscard]] static VarnAccountStatus fromJson(const nlohmann::json& json);

    bool operator==(const VarnAccountStatus&) const = default;
};

}  // namespace DorvaleCore
