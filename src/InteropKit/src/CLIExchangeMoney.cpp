/*
 * Represents money as whole minor units with a currency code, and maps billing periods and
 * projections to and from their words. Both conversions between major and minor units go through
 * exponent, so they agree on the number of decimals. The FromString functions match exactly and
 * return nothing for unknown text, whereas parseCLIExchangePeriod accepts variants and settles on
 * monthly when nothing matches.
 */
#include "InteropKit/CLIExchangeMoney.h"

#include "PlatformKit/JsonDecoder.h"
#include "PlatformKit/Text.h"
#include "PlatformKit/Unicode.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

using namespace InteropKit;

namespace {

// Currency codes are ASCII letters.
std::string upperCased(std::string_view code)
{
    std::string upper(code);
    // Only a to z change, independent of the C locale; other bytes pass through untouched.
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    return upper;
}

// Both lookup directions read this table, so a period's spelling is defined once. A new period
// needs an entry here and a larger array size.
constexpr std::array<std::pair<CLIExchangePeriod, std::string_view>, 3> periodNames{{
    {CLIExchangePeriod::monthly, "monthly"},
    {CLIExchangePeriod::yearly, "yearly"},
    {CLIExchangePeriod::oneTime, "one-time"},
}};

bool containsAny(std::string_view text, std::initializer_list<std::string_view> words)
{
    return std::any_of(words.begin(), words.end(),
                       [&](std::string_view word) { return text.find(word) != std::string_view::npos; });
}

}  // namespace

// Upper-cases the code, so "usd" and "USD" produce the same currency.
CLIExchangeMoney::CLIExchangeMoney(std::int64_t minorUnits, std::string_view currency,
                                   std::optional<std::string> formatted)
    : minorUnits(minorUnits), currency(upperCased(currency)), formatted(std::move(formatted))
{
}

// Number of decimals between major and minor units. Codes not named here, unknown ones included,
// count as two: 1200 minor units are 1200 in KRW but 12.00 in USD.
int CLIExchangeMoney::exponent(std::string_view currency)
{
    const std::string code = upperCased(currency);
    return code == "KRW" || code == "JPY" || code == "VND" ? 0 : 2;
}

double CLIExchangeMoney::majorAmount() const
{
    return static_cast<double>(minorUnits) / std::pow(10.0, exponent(currency));
}

std::optional<CLIExchangeMoney> CLIExchangeMoney::fromMajor(double major, std::string_view currency)
{
    // Rounding absorbs binary fractions: 19.99 * 100 lands just below 1999, and a plain cast would
    // give 1998. Halves round away from zero.
    const double minor = std::round(major * std::pow(10.0, exponent(currency)));
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    constexpr double limit = 9223372036854775808.0;
    // Must come before the cast, which is undefined for NaN or an out-of-range value.
    if (!std::isfinite(minor) || minor >= limit || minor < -limit) {
        return std::nullopt;
    }
    return CLIExchangeMoney(static_cast<std::int64_t>(minor), currency, std::nullopt);
}

CLIExchangeMoney CLIExchangeMoney::fromJson(const nlohmann::json& json)
{
    const PlatformKit::JsonDecoder decoder(json);
    // Filling the members directly bypasses the constructor's upper-casing, so a decoded code is
    // written back as it came. Amount conversion is unaffected, because exponent normalises the
    // code itself.
    CLIExchangeMoney money;
    money.minorUnits = decoder.requiredInt("minorUnits");
    money.currency = decoder.requiredString("currency");  // as written, not upper-cased
    money.formatted = decoder.optionalString("formatted");
    return money;
}

PlatformKit::JsonValue CLIExchangeMoney::toJson() const
{
    PlatformKit::JsonValue object = PlatformKit::JsonValue::object();
    object["minorUnits"] = minorUnits;
    object["currency"] = currency;
    if (formatted) {
        object["formatted"] = *formatted;
    }
    return object;
}

std::string_view InteropKit::toString(CLIExchangePeriod period)
{
    for (const auto& [value, name] : periodNames) {
        if (value == period) {
            return name;
        }
    }
    return "monthly";  // unreachable: every case is in the table
}

std::optional<CLIExchangePeriod> InteropKit::cliExchangePeriodFromString(std::string_view text)
{
    for (const auto& [value, name] : periodNames) {
        if (name == text) {
            return value;
        }
    }
    return std::nullopt;
}

const std::vector<CLIExchangePeriod>& InteropKit::allCLIExchangePeriods()
{
    static const std::vector<CLIExchangePeriod> all{CLIExchangePeriod::monthly, CLIExchangePeriod::yearly,
                                                    CLIExchangePeriod::oneTime};
    return all;
}

// The explicit word decides first, and the hint is searched only when that word is missing or
// unknown. No period with the hint "Pro 99/yr" gives yearly, but "monthly" with the same hint
// stays monthly.
CLIExchangePeriod InteropKit::parseCLIExchangePeriod(const std::optional<std::string>& raw, std::string_view hint)
{
    const std::string word = PlatformKit::lowercased(raw.value_or(""));
    if (word == "monthly") {
        return CLIExchangePeriod::monthly;
    }
    if (word == "yearly" || word == "year") {
        return CLIExchangePeriod::yearly;
    }
    if (word == "one-time" || word == "onetime" || word == "one_time") {
        return CLIExchangePeriod::oneTime;
    }
    const std::string lowerHint = PlatformKit::lowercased(hint);
    // Yearly words are tested before one-time words, so a hint containing both gives yearly.
    if (containsAny(lowerHint, {"yearly", "/yr", "연간", "/년"})) {
        return CLIExchangePeriod::yearly;
    }
    if (containsAny(lowerHint, {"one-time", "일시", "1회"})) {
        return CLIExchangePeriod::oneTime;
    }
    return CLIExchangePeriod::monthly;
}

std::string_view InteropKit::toString(CLIExchangeProjection projection)
{
    switch (projection) {
    case CLIExchangeProjection::copy:
        return "copy";
    case CLIExchangeProjection::move:
        return "move";
    }
    return "copy";
}

std::optional<CLIExchangeProjection> InteropKit::cliExchangeProjectionFromString(std::string_view text)
{
    if (text == "copy") {
        return CLIExchangeProjection::copy;
    }
    if (text == "move") {
        return CLIExchangeProjection::move;
    }
    return std::nullopt;
}
