#pragma once

#include "PlatformKit/Json.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace InteropKit {

/// An amount in whole minor units of its currency, so no exchange carries money as a
/// binary fraction.
struct CLIExchangeMoney {
    std::int64_t minorUnits = 0;
    std::string currency;                  ///< upper-cased by the constructor and conversions
    std::optional<std::string> formatted;  ///< the tool's own display text, carried unchanged

    CLIExchangeMoney() = default;
    CLIExchangeMoney(std::int64_t minorUnits, std::string_view currency, std::optional<std::string> formatted);

    /// Decimal places between major and minor units: 0 for KRW, JPY and VND, 2 for every
    /// other code (peers rely on it, so BHD is 2 as well). Case does not matter.
    [[nodiscard]] static int exponent(std::string_view currency);
    [[nodiscard]] double majorAmount() const;

    /// The major amount scaled in double precision and rounded half away from zero (so
    /// 1.005 USD gives 100, as peers compute it). None when the result is not finite or
    /// does not fit 64 bits.
    [[nodiscard]] static std::optional<CLIExchangeMoney> fromMajor(double major, std::string_view currency);

    /// "minorUnits" and "currency" required (the currency kept as written), "formatted"
    /// optional. Throws PlatformKit::JsonDecodeError.
    [[nodiscard]] static CLIExchangeMoney fromJson(const nlohmann::json& json);
    [[nodiscard]] PlatformKit::JsonValue toJson() const;

    bool operator==(const CLIExchangeMoney&) const = default;
};

/// How often a subscription is charged.
enum class CLIExchangePeriod { monthly, yearly, oneTime };

[[nodiscard]] std::string_view toString(CLIExchangePeriod period);  ///< "monthly", "yearly", "one-time"
[[nodiscard]] std::optional<CLIExchangePeriod> cliExchangePeriodFromString(std::string_view text);
[[nodiscard]] const std::vector<CLIExchangePeriod>& allCLIExchangePeriods();
/// A recognized raw period wins; else yearly or one-time words in the hint; else monthly.
[[nodiscard]] CLIExchangePeriod parseCLIExchangePeriod(const std::optional<std::string>& raw, std::string_view hint);

/// Whether an exchange copies or moves its rows.
enum class CLIExchangeProjection { copy, move };

[[nodiscard]] std::string_view toString(CLIExchangeProjection projection);  ///< "copy", "move"
[[nodiscard]] std::optional<CLIExchangeProjection> cliExchangeProjectionFromString(std::string_view text);

}  // namespace InteropKit
