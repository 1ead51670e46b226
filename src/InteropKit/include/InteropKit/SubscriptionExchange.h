#pragma once

#include "InteropKit/CLIExchangeMoney.h"

#include "PlatformKit/Json.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace InteropKit {

/// The tool that reported a row and its own identifier of it.
struct CLIExchangeSource {
    std::string app;
    std::string externalId;

    /// "<app>#<externalId>"
    [[nodiscard]] std::string key() const { return app + "#" + externalId; }
    [[nodiscard]] static CLIExchangeSource fromJson(const nlohmann::json& json);
    [[nodiscard]] PlatformKit::JsonValue toJson() const;
    bool operator==(const CLIExchangeSource&) const = default;
};

/// Who is signed in, who pays and who is entitled; an identity may hold none of them.
struct CLIExchangeIdentity {
    std::optional<std::string> signedInAs;
    std::optional<std::string> pays;
    std::optional<std::string> entitles;

    [[nodiscard]] static CLIExchangeIdentity fromJson(const nlohmann::json& json);
    [[nodiscard]] PlatformKit::JsonValue toJson() const;
    bool operator==(const CLIExchangeIdentity&) const = default;
};

/// One subscription as a billing or ledger tool reports it. JSON keys are the member
/// names; optional members are left out when absent.
struct SubscriptionExchange {
    std::string name;
    std::optional<std::string> plan;
    CLIExchangeMoney amount;
    CLIExchangePeriod period = CLIExchangePeriod::monthly;
    std::optional<std::string> status;
    std::optional<std::string> nextBillingDate;  ///< "yyyy-MM-dd" where a reader builds it
    std::optional<std::string> promoEndsOn;
    std::optional<CLIExchangeMoney> regularAmount;
    std::optional<std::string> tenantId;
    std::optional<std::string> viewpoint;
    std::optional<CLIExchangeSource> source;
    std::optional<CLIExchangeIdentity> identity;
    std::optional<std::string> note;

    /// Required members missing, or any member of the wrong type, throw
    /// PlatformKit::JsonDecodeError; null reads as absent.
    [[nodiscard]] static SubscriptionExchange fromJson(const nlohmann::json& json);
    [[nodiscard]] PlatformKit::JsonValue toJson() const;
    bool operator==(const SubscriptionExchange&) const = default;
};

/// One tenant of a tool.
struct TenantExchange {
    std::string id;
    std::string displayName;
    std::string owner;  ///< may be empty
    std::string slug;

    [[nodiscard]] static TenantExchange fromJson(const nlohmann::json& json);
    [[nodiscard]] PlatformKit::JsonValue toJson() const;
    bool operator==(const TenantExchange&) const = default;
};

}  // namespace InteropKit
