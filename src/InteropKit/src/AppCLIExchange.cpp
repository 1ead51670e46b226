/*
 * Turns the text printed by a command-line tool into tenant and subscription records. The output
 * passes through jsonData, which finds the JSON, unwrap, which removes the result envelope and
 * raises a reported failure, and objectRows, which locates the row array. convertRows then runs a
 * converter for the given feed over each row. A row without its key field or a readable amount is
 * dropped, but a non-empty list that yields no record is an error. Rules that depend on the
 * current day take the time as an argument.
 */
#include "InteropKit/AppCLIExchange.h"

#include "InteropKit/AppCLIExchangeError.h"
#include "InteropKit/CLIExchangeDay.h"

#include "PlatformKit/JsonDecoder.h"

#include "PlatformKit/CNumbers.h"
#include "PlatformKit/Text.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

using namespace InteropKit;

AppCLIExchange::Advertised AppCLIExchange::Advertised::fromJson(const nlohmann::json& json)
{
    const PlatformKit::JsonDecoder decoder(json);
    return Advertised{
        decoder.requiredString("id"),
        decoder.requiredString("command"),
        decoder.requiredString("result"),
    };
}

PlatformKit::JsonValue AppCLIExchange::Advertised::toJson() const
{
    PlatformKit::JsonValue object = PlatformKit::JsonValue::object();
    object["id"] = id;
    object["command"] = command;
    object["result"] = result;
    return object;
}

namespace {

// Null stands both for a missing key and for a value that is not an object, so lookups can be made
// on values of unknown shape. A key holding JSON null still gives a non-null pointer. The pointer
// refers into the object and must not outlive it.
const nlohmann::json* member(const nlohmann::json& object, const char* key)
{
    if (!object.is_object()) {
        return nullptr;
    }
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

// The member when it is a JSON string; a missing key and another kind read alike.
std::optional<std::string> stringMember(const nlohmann::json& object, const char* key)
{
    const nlohmann::json* value = member(object, key);
    if (value == nullptr || !value->is_string()) {
        return std::nullopt;
    }
    return value->get<std::string>();
}

// Treats an empty string like a missing one, for fields such as a row's id where blank text is no
// usable key.
std::optional<std::string> nonEmptyString(const nlohmann::json& object, const char* key)
{
    auto value = stringMember(object, key);
    return value && !value->empty() ? value : std::nullopt;
}

bool isObjectArray(const nlohmann::json& value)
{
    // An empty array passes, because all_of holds when there are no elements, so a tool can report
    // zero rows without causing an error.
    return value.is_array() &&
           std::all_of(value.begin(), value.end(), [](const nlohmann::json& element) { return element.is_object(); });
}

// Drops the fraction toward zero: 12.9 gives 12 and -12.9 gives -12. NaN, infinities and values
// outside the 64-bit range give nothing.
std::optional<std::int64_t> truncated(double value)
{
    constexpr double limit = 9223372036854775808.0;  // 2^63
    const double whole = std::trunc(value);
    // INT64_MAX has no exact double, so the upper bound is 2^63 itself, excluded, while -2^63 is
    // exact and allowed. The test must come before the cast, which is undefined for a value that
    // does not fit.
    if (!std::isfinite(whole) || whole >= limit || whole < -limit) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(whole);
}

std::optional<std::int64_t> readNumberAsInt(const nlohmann::json& value)
{
    // Unsigned has to be tested first: is_number_integer is also true for unsigned numbers, and
    // one above INT64_MAX would then come out negative.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        return number <= static_cast<std::uint64_t>(INT64_MAX) ? std::optional<std::int64_t>(number) : std::nullopt;
    }
    if (value.is_number_integer()) {
        return value.get<std::int64_t>();
    }
    if (value.is_number_float()) {
        return truncated(value.get<double>());
    }
    return std::nullopt;
}

// Converts every row; only a non-empty list with no surviving row fails.
template <class Record, class Convert>
std::vector<Record> convertRows(const std::vector<AppCLIExchange::Row>& rows, const char* listName, Convert convert)
{
    std::vector<Record> records;
    for (const AppCLIExchange::Row& row : rows) {
        // An empty result drops the row without a trace: three rows with one unreadable give two
        // records and no error.
        if (auto record = convert(row)) {
            records.push_back(std::move(*record));
        }
    }
    if (!rows.empty() && records.empty()) {
        throw AppCLIExchangeError::undecodableRows(listName);
    }
    return records;
}

}  // namespace

const std::set<std::string, std::less<>>& AppCLIExchange::ID::all()
{
    static const std::set<std::string, std::less<>> ids{std::string(tenantList), std::string(subscription),
                                                        std::string(money)};
    return ids;
}

void AppCLIExchange::requireKnownID(std::string_view id)
{
    // The set's std::less<> comparison allows the lookup with a string_view, so a string is built
    // only for the error.
    if (!ID::all().contains(id)) {
        throw AppCLIExchangeError::unknownID(std::string(id));
    }
}

std::string AppCLIExchange::jsonData(std::string_view output)
{
    const std::string trimmed = PlatformKit::trimWhitespaceAndNewlines(output);
    // Anything printed before the first brace or bracket is cut off, so a progress line followed
    // by {"ok":true} yields just the object. Text after that point is kept.
    const std::size_t start = trimmed.find_first_of("{[");
    if (start == std::string::npos) {
        throw AppCLIExchangeError::noJSON();
    }
    return trimmed.substr(start);
}

nlohmann::json AppCLIExchange::unwrap(std::string_view output)
{
    nlohmann::json value = PlatformKit::parseJson(jsonData(output));
    // A top-level array has no envelope and is already the payload.
    if (!value.is_object()) {
        return value;
    }
    // Only a boolean false reports failure. A missing "ok", or one of another type, goes on to the
    // result lookup.
    if (const nlohmann::json* ok = member(value, "ok"); ok != nullptr && ok->is_boolean() && !ok->get<bool>()) {
        const nlohmann::json* error = member(value, "error");
        // The message falls back to "unknown" when the error is missing, is not an object or has
        // no string message.
        throw AppCLIExchangeError::remote(error ? stringMember(*error, "message").value_or("unknown") : "unknown");
    }
    // Without a "result" key the object itself is the payload, so enveloped and bare output are
    // both accepted.
    if (const nlohmann::json* result = member(value, "result")) {
        return *result;
    }
    return value;
}

std::vector<AppCLIExchange::Row> AppCLIExchange::objectRows(const nlohmann::json& value,
                                                            const std::vector<std::string>& keys)
{
    if (isObjectArray(value)) {
        return value.get<std::vector<Row>>();
    }
    if (value.is_object()) {
        // Keys are tried in the order given, and one whose value is not an array of objects is
        // passed over. With {"tenants", "rows"}, a "tenants" string still lets "rows" be used.
        for (const std::string& key : keys) {
            if (const nlohmann::json* rows = member(value, key.c_str()); rows != nullptr && isObjectArray(*rows)) {
                return rows->get<std::vector<Row>>();
            }
        }
    }
    // Joins the accepted keys for the error, for example "tenants/rows".
    std::string joined;
    for (const std::string& key : keys) {
        joined += (joined.empty() ? "" : "/") + key;
    }
    throw AppCLIExchangeError::missingRows(joined);
}

// Also accepts decimal text, which readInt64 does not: a day count of "7" is read here, while
// minorUnits given as text is not.
std::optional<std::int64_t> AppCLIExchange::readInt(const nlohmann::json* value)
{
    if (value != nullptr && value->is_string()) {
        return PlatformKit::parseDecimalInt64(value->get_ref<const std::string&>());
    }
    return readInt64(value);
}

std::optional<std::int64_t> AppCLIExchange::readInt64(const nlohmann::json* value)
{
    return value == nullptr ? std::nullopt : readNumberAsInt(*value);
}

std::optional<double> AppCLIExchange::readDouble(const nlohmann::json* value)
{
    if (value == nullptr) {
        return std::nullopt;
    }
    if (value->is_number()) {
        return value->get<double>();
    }
    if (value->is_string()) {
        return PlatformKit::parseCLocaleDouble(value->get_ref<const std::string&>());
    }
    return std::nullopt;
}

// Tries an object with minorUnits, then amount as a number or numeric text in major units, then
// monthlyAmount. In USD, minorUnits 1999 is taken directly, and a plain 19.99 becomes 1999 through
// fromMajor. An object without usable minorUnits falls through to monthlyAmount, since readDouble
// yields nothing for an object.
std::optional<CLIExchangeMoney> AppCLIExchange::money(const nlohmann::json* amount, std::string_view currency,
                                                      const nlohmann::json* monthlyAmount)
{
    if (amount != nullptr && amount->is_object()) {
        if (const auto minor = readInt64(member(*amount, "minorUnits"))) {
            // A currency inside the amount object wins over the one passed in.
            return CLIExchangeMoney(*minor, stringMember(*amount, "currency").value_or(std::string(currency)),
                                    stringMember(*amount, "formatted"));
        }
    }
    auto major = readDouble(amount);
    if (!major) {
        major = readDouble(monthlyAmount);
    }
    if (!major) {
        return std::nullopt;
    }
    // Still gives nothing when the scaled amount does not fit in 64 bits.
    return CLIExchangeMoney::fromMajor(*major, currency);
}

bool AppCLIExchange::legacyMajorExpired(PlatformKit::TimePoint now)
{
    const auto today = CLIExchangeDay::addingDays(0, now);
    if (!today) {
        return true;  // no calendar day: nothing shows the cut-off is still ahead
    }
    // With year, month and day in fixed width, comparing the text compares the dates. The
    // comparison is strict, so the cut-off day itself is still accepted.
    return CLIExchangeDay::fromISO(legacyAmountCutoffDay) < CLIExchangeDay::fromISO(*today);
}

bool AppCLIExchange::usesLegacyMajor(const Row& row)
{
    const nlohmann::json* amount = member(row, "amount");
    // Minor units settle the question even when the row carries monthlyAmount as well, so a tool
    // can send both forms during a transition.
    if (amount != nullptr && amount->is_object() && amount->contains("minorUnits")) {
        return false;
    }
    return (amount != nullptr && amount->is_number()) || member(row, "monthlyAmount") != nullptr;
}

// An explicit end date wins over a day count. The count is added to now and becomes a local
// calendar day, so its result depends on when the output is read.
std::optional<std::string> AppCLIExchange::promoEnd(const Row& row, PlatformKit::TimePoint now)
{
    if (const auto endsAt = nonEmptyString(row, "promoEndsAt")) {
        return CLIExchangeDay::fromISO(*endsAt);
    }
    if (const auto days = readInt(member(row, "promoEndsInDays"))) {
        return CLIExchangeDay::addingDays(*days, now);
    }
    return std::nullopt;
}

std::vector<TenantExchange> AppCLIExchange::tenants(std::string_view output)
{
    const std::vector<Row> rows = objectRows(unwrap(output), {"tenants", "rows"});
    return convertRows<TenantExchange>(rows, "tenants", [](const Row& row) -> std::optional<TenantExchange> {
        const auto id = nonEmptyString(row, "id");
        if (!id) {
            return std::nullopt;
        }
        // The id stands in for a missing display name or slug, and a missing owner becomes empty
        // text.
        return TenantExchange{*id, stringMember(row, "displayName").value_or(*id),
                              stringMember(row, "owner").value_or(""), stringMember(row, "slug").value_or(*id)};
    });
}

std::vector<SubscriptionExchange> AppCLIExchange::accountBilling(std::string_view output, PlatformKit::TimePoint now,
                                                                 const std::string& sourceApp)
{
    const std::vector<Row> rows = objectRows(unwrap(output), {"rows"});
    const bool anyLegacy = std::any_of(rows.begin(), rows.end(), usesLegacyMajor);
    // Checked over the whole list before any row is converted: after the cut-off, a single row in
    // the old form rejects the entire output, not just itself.
    if (anyLegacy && legacyMajorExpired(now)) {
        throw AppCLIExchangeError::legacyAmount(std::string(legacyAmountCutoffDay));
    }
    return convertRows<SubscriptionExchange>(rows, "account-billing", [&](const Row& row)
                                                                          -> std::optional<SubscriptionExchange> {
        const auto id = nonEmptyString(row, "id");
        if (!id) {
            return std::nullopt;
        }
        const std::string client = stringMember(row, "client").value_or("account");
        const std::string label = stringMember(row, "label").value_or(*id);
        const std::string currency = stringMember(row, "currency").value_or("USD");
        const auto deal = stringMember(row, "deal");
        const auto line = stringMember(row, "line");
        // Free text that the period parser searches when the row's own period is not recognised:
        // deal and line joined by a space, whichever one exists, or nothing.
        const std::string hint = deal && line ? *deal + " " + *line : deal.value_or(line.value_or(""));

        auto amount = money(member(row, "amount"), currency, member(row, "monthlyAmount"));
        if (!amount) {
            return std::nullopt;
        }
        SubscriptionExchange subscription;
        subscription.plan = stringMember(row, "plan");
        // Plan "Pro" with client "acme" gives "Pro (acme)". Without a plan the name is the client,
        // a middle dot and the label, which itself defaults to the id.
        subscription.name = subscription.plan && !subscription.plan->empty()
                                ? *subscription.plan + " (" + client + ")"
                                : client + " \u00B7 " + label;
        subscription.amount = std::move(*amount);
        subscription.period = parseCLIExchangePeriod(stringMember(row, "period"), hint);
        // renewsAt is cut to its first ten characters, which drops a time of day, while
        // nextBillingDate is taken as written and used only when renewsAt is absent.
        if (const auto renewsAt = stringMember(row, "renewsAt")) {
            subscription.nextBillingDate = CLIExchangeDay::fromISO(*renewsAt);
        } else {
            subscription.nextBillingDate = stringMember(row, "nextBillingDate");
        }
        subscription.promoEndsOn = promoEnd(row, now);
        // An unreadable regular amount just stays empty, unlike the main amount, which drops the
        // row.
        subscription.regularAmount = money(member(row, "regularAmount"), currency, member(row, "postPromoMonthlyAmount"));
        subscription.source = CLIExchangeSource{sourceApp, *id};
        return subscription;
    });
}

std::vector<SubscriptionExchange> AppCLIExchange::moneyLedgerSubscriptions(std::string_view output,
                                                                           const std::string& fallbackSource)
{
    const std::vector<Row> rows = objectRows(unwrap(output), {"subscriptions", "rows"});
    return convertRows<SubscriptionExchange>(rows, "subscriptions", [&](const Row& row)
                                                                        -> std::optional<SubscriptionExchange> {
        const auto name = nonEmptyString(row, "name");
        if (!name) {
            return std::nullopt;
        }
        const nlohmann::json* amountValue = member(row, "amount");
        std::optional<std::string> currency;
        // The currency is settled before the amounts are read because regularAmount falls back to
        // it too. The amount object's own currency comes first, then the row's, then KRW.
        if (amountValue != nullptr && amountValue->is_object()) {
            currency = stringMember(*amountValue, "currency");
        }
        if (!currency) {
            currency = stringMember(row, "currency").value_or("KRW");
        }
        // This feed passes no monthlyAmount, so a row stands or falls by "amount" alone.
        auto amount = money(amountValue, *currency, nullptr);
        if (!amount) {
            return std::nullopt;
        }
        SubscriptionExchange subscription;
        subscription.name = *name;
        subscription.plan = stringMember(row, "plan");
        subscription.amount = std::move(*amount);
        // With an empty hint, a missing or unrecognised period becomes monthly.
        subscription.period = parseCLIExchangePeriod(stringMember(row, "period"), "");
        subscription.status = stringMember(row, "status");
        subscription.nextBillingDate = stringMember(row, "nextBillingDate");
        subscription.promoEndsOn = stringMember(row, "promoEndsOn");
        subscription.regularAmount = money(member(row, "regularAmount"), *currency, nullptr);
        auto externalId = stringMember(row, "externalID");
        if (!externalId) {
            externalId = stringMember(row, "id");
        }
        // A row with neither externalID nor id is kept, but without a source.
        if (externalId) {
            subscription.source = CLIExchangeSource{stringMember(row, "sourceApp").value_or(fallbackSource), *externalId};
        }
        auto pays = stringMember(row, "paymentCardID");
        if (!pays) {
            pays = stringMember(row, "paymentAccountID");
        }
        // Set even when no payment id was found; the identity then exists with all its members
        // empty.
        subscription.identity = CLIExchangeIdentity{std::nullopt, pays, std::nullopt};
        subscription.note = stringMember(row, "note");
        return subscription;
    });
}
