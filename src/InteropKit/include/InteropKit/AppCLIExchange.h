#pragma once

#include "InteropKit/CLIExchangeMoney.h"
#include "InteropKit/SubscriptionExchange.h"

#include "PlatformKit/Dates.h"
#include "PlatformKit/Json.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

/// Lenient readers of the versioned JSON exchanges that tools print on their command
/// lines. Failures throw AppCLIExchangeError, or PlatformKit::JsonDecodeError for text
/// that is no JSON.
namespace InteropKit::AppCLIExchange {

/// One app-to-command-line data exchange that a tool offers in its manifest.
struct Advertised {
    std::string id;  ///< the exchange identifier
    std::string command;
    std::string result;

    /// All three members are required; throws PlatformKit::JsonDecodeError.
    [[nodiscard]] static Advertised fromJson(const nlohmann::json& json);
    [[nodiscard]] PlatformKit::JsonValue toJson() const;
    bool operator==(const Advertised&) const = default;
};

/// The exchange identifiers, compared exactly; the version is part of each.
namespace ID {
inline constexpr std::string_view tenantList = "app-cli-exchange.tenant.v1";
inline constexpr std::string_view subscription = "app-cli-exchange.subscription.v1";
inline constexpr std::string_view money = "app-cli-exchange.money.v1";
[[nodiscard]] const std::set<std::string, std::less<>>& all();
}  // namespace ID

/// Up to this local day an amount may still arrive in major units.
inline constexpr std::string_view legacyAmountCutoffDay = "2026-12-31";

using Row = nlohmann::json;  ///< always an object

/// Throws AppCLIExchangeError::unknownID for an identifier outside ID::all().
void requireKnownID(std::string_view id);
/// The output from its first "{" or "[" to its trimmed end; throws noJSON.
[[nodiscard]] std::string jsonData(std::string_view output);
/// The payload: an envelope's "result", else the object or array itself. Throws noJSON,
/// PlatformKit::JsonDecodeError, or remote with the tool's message ("unknown" when none)
/// when "ok" is false.
[[nodiscard]] nlohmann::json unwrap(std::string_view output);
/// The value itself when it is an array of objects, else the first key whose value is;
/// throws missingRows with the keys joined by "/".
[[nodiscard]] std::vector<Row> objectRows(const nlohmann::json& value, const std::vector<std::string>& keys);

/// Number readers; none for an absent value (nullptr), another kind, or a number that
/// does not fit (non-finite included).
/// A whole number, a fraction truncated toward zero, or a decimal integer string.
[[nodiscard]] std::optional<std::int64_t> readInt(const nlohmann::json* value);
/// A whole number or a fraction truncated toward zero; no strings.
[[nodiscard]] std::optional<std::int64_t> readInt64(const nlohmann::json* value);
/// A number, or a string read whole by the C locale's rules.
[[nodiscard]] std::optional<double> readDouble(const nlohmann::json* value);

/// An amount: an object with integral "minorUnits" (its own "currency" and "formatted"
/// when they are strings), else a major amount from the value, else from the second
/// value, in the fallback currency. None when nothing can be read.
[[nodiscard]] std::optional<CLIExchangeMoney> money(const nlohmann::json* amount, std::string_view currency,
                                                    const nlohmann::json* monthlyAmount);
/// Whether the local day of `now` is after the cut-off day (also when it has no day).
[[nodiscard]] bool legacyMajorExpired(PlatformKit::TimePoint now);
/// Whether the row gives its amount in major units.
[[nodiscard]] bool usesLegacyMajor(const Row& row);
/// "promoEndsAt" cut to a day, else "promoEndsInDays" days after `now`, else none.
[[nodiscard]] std::optional<std::string> promoEnd(const Row& row, PlatformKit::TimePoint now);

/// Rows under "tenants" or "rows"; a row needs a non-empty "id".
[[nodiscard]] std::vector<TenantExchange> tenants(std::string_view output);
/// Rows under "rows" of an account-billing tool; after the cut-off day a row in major
/// units fails the whole reading with legacyAmount.
[[nodiscard]] std::vector<SubscriptionExchange> accountBilling(std::string_view output, PlatformKit::TimePoint now,
                                                               const std::string& sourceApp);
/// Rows under "subscriptions" or "rows" of a money-ledger tool; no cut-off applies.
[[nodiscard]] std::vector<SubscriptionExchange> moneyLedgerSubscriptions(std::string_view output,
                                                                         const std::string& fallbackSource);

}  // namespace InteropKit::AppCLIExchange
