/*
 * Checks the readers that turn the output of command-line apps into typed exchange rows. Output
 * passes through unwrap, which finds the JSON and opens the envelope, then objectRows, which picks
 * the list of rows, and then a row reader that uses the shared helpers for numbers, money, days
 * and periods. A row that cannot be read is dropped, but a reading fails when no usable row is
 * left, when the list is missing, or when older amounts turn up after their last day. Tests that
 * depend on the local day use a fixture that sets the time zone.
 */
#include "InteropKit/AppCLIExchange.h"

#include "InteropKit/AppCLIExchangeError.h"
#include "InteropKit/CLIExchangeDay.h"

#include "TempHome.h"

#include "PlatformKit/Json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace InteropKit;
namespace X = InteropKit::AppCLIExchange;
using Kind = AppCLIExchangeError::Kind;

namespace {

// The text must be a valid time, since the result is dereferenced unchecked. An offset in it fixes
// the instant, whatever the local zone is.
PlatformKit::TimePoint at(const char* iso)
{
    return *PlatformKit::parseISO8601(iso);
}

// The exchange error a call throws; none when it returns or throws something else.
std::optional<AppCLIExchangeError> errorOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const AppCLIExchangeError& error) {
        // Returned by value, so the caller can look at it after the handler has ended.
        return error;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

nlohmann::json json(const char* text)
{
    return nlohmann::json::parse(text);
}

// Tests pin the zone; the local day depends on it.
class ExchangeZoneTest : public ::testing::Test {
protected:
    // The member home is already built when this body runs, so the zone is set before any test
    // code.
    ExchangeZoneTest() { home.setEnv("TZ", "Europe/Berlin"); }
    TestSupport::TempHome home;
};

}  // namespace

TEST(AppCLIExchangeTest, ErrorTextsAndKnownIdentifiers)
{
    EXPECT_STREQ(AppCLIExchangeError::missingRows("tenants/rows").what(), "tenants/rows 행이 없다");
    EXPECT_STREQ(AppCLIExchangeError::undecodableRows("tenants").what(), "tenants 행을 읽지 못했다");
    EXPECT_STREQ(AppCLIExchangeError::legacyAmount("2026-12-31").what(), "호환 금액 키는 2026-12-31 까지만 받는다");
    EXPECT_STREQ(AppCLIExchangeError::noJSON().what(), "JSON 이 없다");
    EXPECT_STREQ(AppCLIExchangeError::remote("denied").what(), "denied");

    EXPECT_EQ(X::ID::all().size(), 3u);
    EXPECT_NO_THROW(X::requireKnownID("app-cli-exchange.money.v1"));
    // Identifiers are compared exactly, including case; the version at the end is part of the
    // name, so v2 is unknown as well.
    const auto error = errorOf([] { X::requireKnownID("APP-CLI-EXCHANGE.MONEY.V1"); });
    ASSERT_TRUE(error);
    EXPECT_STREQ(error->what(), "모르는 교환 id: APP-CLI-EXCHANGE.MONEY.V1");
    EXPECT_TRUE(errorOf([] { X::requireKnownID("app-cli-exchange.tenant.v2"); }));
}

TEST(AppCLIExchangeTest, UnwrapsEnvelopesAndFindsTheJson)
{
    struct Case {
        std::string output;
        std::optional<std::string> payload;  // compact JSON; none: an error
        std::optional<Kind> kind;            // none with no payload: the parser's error
        std::string message;
    };
    // The JSON starts at the first line that opens with a brace or bracket and runs to the end of
    // the output. That is why a log line before it is skipped, but a trailing "done." or a leading
    // "[warn]" ends in a parse error. The envelope is opened when there is a result, even without
    // ok; otherwise the whole object is the payload. The boolean false marks a failure and the
    // text "false" does not. The remote message is taken from error.message, so an error given as
    // plain text becomes "unknown".
    const std::vector<Case> cases = {
        {"warning: old config\n{\"ok\":true,\"result\":[{\"id\":\"t1\"}]}", R"([{"id":"t1"}])", {}, ""},
        {"\n\n  {\"a\":1}  \n\n", R"({"a":1})", {}, ""},
        {"{\"a\":1}\ndone.", {}, {}, ""},
        {"", {}, Kind::noJSON, "JSON 이 없다"},
        {" \n\t", {}, Kind::noJSON, "JSON 이 없다"},
        {"nothing to see", {}, Kind::noJSON, "JSON 이 없다"},
        {"[warn] slow\n{\"a\":1}", {}, {}, ""},
        {R"({"ok":false})", {}, Kind::remote, "unknown"},
        {R"({"ok":false,"error":"denied"})", {}, Kind::remote, "unknown"},
        {R"({"ok":false,"error":{"message":"denied"}})", {}, Kind::remote, "denied"},
        {R"({"ok":true,"tenants":[]})", R"({"ok":true,"tenants":[]})", {}, ""},
        {R"({"ok":"false","result":[]})", "[]", {}, ""},
        {R"({"result":7})", "7", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        // A payload means success, a kind means an exchange error, and neither means that the
        // parser's own error must come through.
        if (c.payload) {
            EXPECT_EQ(X::unwrap(c.output).dump(), *c.payload);
        } else if (c.kind) {
            const auto error = errorOf([&] { (void)X::unwrap(c.output); });
            ASSERT_TRUE(error);
            EXPECT_EQ(error->kind(), *c.kind);
            EXPECT_EQ(std::string(error->what()), c.message);
        } else {
            EXPECT_THROW((void)X::unwrap(c.output), PlatformKit::JsonDecodeError);
        }
    }
    EXPECT_EQ(X::jsonData("log\n  [1] "), "[1]");
}

TEST(AppCLIExchangeTest, FindsObjectRowsUnderTheFirstFittingKey)
{
    const std::vector<std::string> keys{"tenants", "rows"};
    EXPECT_EQ(X::objectRows(json(R"([{"a":1},{"b":2}])"), keys).size(), 2u);
    EXPECT_TRUE(X::objectRows(json("[]"), keys).empty());
    // The first key that holds a fitting list wins even when the list is empty; the filled rows
    // are not consulted.
    EXPECT_TRUE(X::objectRows(json(R"({"tenants":[],"rows":[{"a":1}]})"), keys).empty());
    // An object under tenants is no list, so the search moves on to rows.
    const auto rows = X::objectRows(json(R"({"tenants":{"a":1},"rows":[{"a":1}]})"), keys);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["a"], 1);
    // One element that is no object spoils the list, and a list under a key not asked for is not
    // used. The error names all the keys tried, joined by a slash.
    for (const char* text : {R"([3,{"a":1}])", R"({"tenants":[1],"other":[{}]})", R"({"ok":true})", "\"rows\""}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(errorOf([&] { (void)X::objectRows(json(text), keys); }),
                  AppCLIExchangeError::missingRows("tenants/rows"));
    }
}

TEST(AppCLIExchangeTest, NumberReadersAreLenientAndNeverOverflow)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        nlohmann::json value;
        std::optional<std::int64_t> asInt, asInt64;
        std::optional<double> asDouble;
    };
    // readInt takes whole numbers written as text, while readInt64 takes JSON numbers alone: "+42"
    // gives 42 and nothing. Fractions are cut towards zero, so -30.9 gives -30. Text must be a
    // number from end to end, without spaces. The value 18446744073709551615 is above the signed
    // 64-bit range and is refused rather than wrapped to -1, though readDouble still takes it.
    const std::vector<Case> cases = {
        {"+42", 42, {}, 42.0},        {"-7", -7, {}, -7.0},          {" 42", {}, {}, {}},
        {"4.2", {}, {}, 4.2},         {"", {}, {}, {}},              {30.9, 30, 30, 30.9},
        {-30.9, -30, -30, -30.9},     {"1200", 1200, {}, 1200.0},    {12.9, 12, 12, 12.9},
        {"12.50", {}, {}, 12.5},      {"1e3", {}, {}, 1000.0},       {"12.5 ", {}, {}, {}},
        {"₩12", {}, {}, {}},          {7, 7, 7, 7.0},                {true, {}, {}, {}},
        {"99999999999999999999", {}, {}, 1e20},                      {1e300, {}, {}, 1e300},
        {18446744073709551615ull, {}, {}, 18446744073709551615.0},   {nlohmann::json::array(), {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.dump());
        EXPECT_EQ(X::readInt(&c.value), c.asInt);
        EXPECT_EQ(X::readInt64(&c.value), c.asInt64);
        EXPECT_EQ(X::readDouble(&c.value), c.asDouble);
    }
    // Values no JSON text holds but a caller's value can: never converted to an integer.
    for (const double odd : {inf, -inf, std::nan("")}) {
        const nlohmann::json value = odd;
        EXPECT_EQ(X::readInt(&value), std::nullopt);
        EXPECT_EQ(X::readInt64(&value), std::nullopt);
    }
    // A null pointer stands for an absent member and reads as no value.
    EXPECT_EQ(X::readInt(nullptr), std::nullopt);
    EXPECT_EQ(X::readDouble(nullptr), std::nullopt);
}

TEST_F(ExchangeZoneTest, DayHelpersUseWholeDaysOfSecondsInTheLocalZone)
{
    EXPECT_EQ(CLIExchangeDay::fromISO("2026-05-01T09:00:00Z"), "2026-05-01");
    // A text shorter than a day comes back as it is; this is a cut, not a check.
    EXPECT_EQ(CLIExchangeDay::fromISO("2026"), "2026");
    EXPECT_EQ(CLIExchangeDay::addingDays(1, at("2026-03-31T23:30:00+02:00")), "2026-04-01");
    // Clocks go forward in the night of 2026-03-29: 86,400 s end at 00:30 on the 30th.
    EXPECT_EQ(CLIExchangeDay::addingDays(1, at("2026-03-28T23:30:00+01:00")), "2026-03-30");
    // 23:30 UTC is 01:30 on July 1 in Berlin, so even zero days give the next date.
    EXPECT_EQ(CLIExchangeDay::addingDays(0, at("2026-06-30T23:30:00Z")), "2026-07-01");
    // The day count times 86,400 would not fit, and the result is no value instead of a wrapped
    // date.
    EXPECT_EQ(CLIExchangeDay::addingDays(std::numeric_limits<std::int64_t>::max(), at("2026-01-01T00:00:00Z")),
              std::nullopt);
}

TEST(CLIExchangeMoneyTest, ConvertsBetweenMajorAndMinorUnits)
{
    struct Case {
        double major;
        const char* code;
        std::int64_t minor;
        const char* upper;
    };
    // Halves round away from zero: 0.125 USD is 12.5 cents and gives 13, and the negative gives
    // -13. 1.005 USD gives 100, not 101, because the nearest double lies slightly below 1.005. Won
    // and yen have no minor digits, so 12.5 KRW rounds to 13. The code comes out in upper case.
    const std::vector<Case> cases = {
        {12.5, "usd", 1250, "USD"}, {990, "jpy", 990, "JPY"},    {12.5, "EUR", 1250, "EUR"},
        {1.5, "BHD", 150, "BHD"},   {0.125, "USD", 13, "USD"},   {-0.125, "USD", -13, "USD"},
        {1500.5, "KRW", 1501, "KRW"}, {1.005, "USD", 100, "USD"}, {12.5, "krw", 13, "KRW"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.major) + c.code);
        EXPECT_EQ(CLIExchangeMoney::fromMajor(c.major, c.code), CLIExchangeMoney(c.minor, c.upper, std::nullopt));
    }
    // 1e17 is itself a valid 64-bit number, but times 100 it is not, so the range has to be
    // checked after scaling.
    for (const double odd : {std::numeric_limits<double>::infinity(), std::nan(""), 1e17, -1e300}) {
        EXPECT_EQ(CLIExchangeMoney::fromMajor(odd, "USD"), std::nullopt);
    }
    EXPECT_DOUBLE_EQ(CLIExchangeMoney(1299, "usd", std::nullopt).majorAmount(), 12.99);
    EXPECT_DOUBLE_EQ(CLIExchangeMoney(1200, "krw", std::nullopt).majorAmount(), 1200.0);
    EXPECT_DOUBLE_EQ(CLIExchangeMoney(-250, "USD", std::nullopt).majorAmount(), -2.5);
    EXPECT_EQ(CLIExchangeMoney::exponent("vnd"), 0);

    const CLIExchangeMoney withText(1200, "KRW", "₩1,200");
    EXPECT_EQ(CLIExchangeMoney::fromJson(nlohmann::json::parse(withText.toJson().dump())), withText);
    EXPECT_FALSE(CLIExchangeMoney(1, "USD", std::nullopt).toJson().contains("formatted"));
    // fromJson keeps the currency as written, unlike fromMajor, which changes it to upper case.
    EXPECT_EQ(CLIExchangeMoney::fromJson(json(R"({"minorUnits":5,"currency":"krw"})")).currency, "krw");
    EXPECT_THROW((void)CLIExchangeMoney::fromJson(json(R"({"currency":"USD"})")), PlatformKit::JsonDecodeError);
}

TEST(CLIExchangeMoneyTest, ReadsAmountsInBothForms)
{
    struct Case {
        const char* what;
        // An absent value is passed to the reader as a null pointer.
        std::optional<nlohmann::json> amount, monthly;
        std::optional<CLIExchangeMoney> expected;
    };
    // An object counts in minor units and may bring its own currency; a plain number or numeric
    // text counts in major units of the currency passed in. An object without minor units is
    // skipped together with its currency, so the second value 2 becomes 200 USD and not EUR.
    // Fractional minor units are cut, 12.9 to 12, whereas major amounts are rounded.
    const std::vector<Case> cases = {
        {"minor units with own currency", json(R"({"minorUnits":1200,"currency":"krw"})"), {},
         CLIExchangeMoney(1200, "KRW", std::nullopt)},
        {"formatted carried", json(R"({"minorUnits":1200,"currency":"krw","formatted":"₩1,200"})"), {},
         CLIExchangeMoney(1200, "KRW", "₩1,200")},
        {"fractional minor units truncated", json(R"({"minorUnits":12.9})"), {}, CLIExchangeMoney(12, "USD", {})},
        {"minor units as text", json(R"({"minorUnits":"1200","currency":"KRW"})"), {}, std::nullopt},
        {"number", json("12.5"), {}, CLIExchangeMoney(1250, "USD", {})},
        {"numeric text", json("\"12.5\""), {}, CLIExchangeMoney(1250, "USD", {})},
        {"second value", {}, json("9.99"), CLIExchangeMoney(999, "USD", {})},
        {"amount wins", json("12.5"), json("9.99"), CLIExchangeMoney(1250, "USD", {})},
        {"object without minor units", json(R"({"currency":"EUR"})"), json("2"), CLIExchangeMoney(200, "USD", {})},
        {"nothing", {}, {}, std::nullopt},
        {"too large", json("1e300"), {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(X::money(c.amount ? &*c.amount : nullptr, "usd", c.monthly ? &*c.monthly : nullptr), c.expected);
    }
}

TEST(CLIExchangeMoneyTest, RecognizesTheOlderFormAndParsesPeriods)
{
    // The older form is a plain number in amount or monthlyAmount. An amount object with minor
    // units settles the matter, even with a number in monthlyAmount beside it. Numeric text does
    // not count as the older form, although the money reader accepts it.
    const std::vector<std::pair<const char*, bool>> rows = {
        {R"({"amount":12.5})", true},
        {R"({"amount":{"minorUnits":1250},"monthlyAmount":12.5})", false},
        {R"({"amount":{"minorUnits":"x"}})", false},
        {R"({"monthlyAmount":12.5})", true},
        {R"({"amount":"12.5"})", false},
        {R"({})", false},
    };
    for (const auto& [row, legacy] : rows) {
        SCOPED_TRACE(row);
        EXPECT_EQ(X::usesLegacyMajor(json(row)), legacy);
    }

    using P = CLIExchangePeriod;
    // A given period decides alone, and one that is not recognized, such as "annual", becomes
    // monthly. The hint is used when none is given: "/yr" is found before "1회", and "yearbook" is
    // not taken for a year.
    const std::vector<std::tuple<std::optional<std::string>, std::string, P>> periods = {
        {"Yearly", "", P::yearly},          {"annual", "", P::monthly},       {{}, "₩99,000/년", P::yearly},
        {{}, "yearbook", P::monthly},       {"monthly", "연간", P::monthly},  {{}, "$5/yr 1회", P::yearly},
        {{}, "1회", P::oneTime},            {"ONE_TIME", "", P::oneTime},     {"year", "", P::yearly},
    };
    for (const auto& [raw, hint, expected] : periods) {
        SCOPED_TRACE(raw.value_or("-") + " / " + hint);
        EXPECT_EQ(parseCLIExchangePeriod(raw, hint), expected);
    }
    EXPECT_EQ(toString(P::oneTime), "one-time");
    EXPECT_EQ(cliExchangePeriodFromString("one-time"), P::oneTime);
    // This lookup takes the exact stored names, while the parser above ignores case and accepts
    // ONE_TIME.
    EXPECT_EQ(cliExchangePeriodFromString("Monthly"), std::nullopt);
    EXPECT_EQ(allCLIExchangePeriods().size(), 3u);
    EXPECT_EQ(cliExchangeProjectionFromString("move"), CLIExchangeProjection::move);
    EXPECT_EQ(cliExchangeProjectionFromString("Copy"), std::nullopt);
}

TEST_F(ExchangeZoneTest, LegacyAmountsExpireAfterTheLocalCutoffDay)
{
    EXPECT_FALSE(X::legacyMajorExpired(at("2026-12-31T23:59:00+01:00")));
    // One minute after the last accepted time: the cut-off day itself still counts in full.
    EXPECT_TRUE(X::legacyMajorExpired(at("2027-01-01T00:00:00+01:00")));
    // The same instant is still 2026 in New York.
    home.setEnv("TZ", "America/New_York");
    // Midnight in Berlin is 18:00 on December 31 there, which also shows that the zone is looked
    // up anew on each call.
    EXPECT_FALSE(X::legacyMajorExpired(at("2027-01-01T00:00:00+01:00")));
}

TEST(AppCLIExchangeReadersTest, TenantsTakeDefaultsFromTheId)
{
    // The first row has nothing but an id, which also serves as name and slug, while the owner
    // becomes empty. In the second row the slug is a number, not text, so the id replaces it.
    const auto tenants = X::tenants(R"({"ok":true,"result":{"tenants":[{"id":"t1"},
        {"id":"t2","displayName":"Two","owner":"kim","slug":7}]}})");
    ASSERT_EQ(tenants.size(), 2u);
    EXPECT_EQ(tenants[0], (TenantExchange{"t1", "t1", "", "t1"}));
    EXPECT_EQ(tenants[1], (TenantExchange{"t2", "Two", "kim", "t2"}));
    // An empty list is a valid answer. Rows that are present but all unreadable are an error, as
    // the next check shows.
    EXPECT_TRUE(X::tenants(R"({"tenants":[]})").empty());
    EXPECT_EQ(errorOf([] { (void)X::tenants(R"({"tenants":[{"id":""}]})"); }),
              AppCLIExchangeError::undecodableRows("tenants"));
    EXPECT_EQ(errorOf([] { (void)X::tenants(R"({"other":1})"); }), AppCLIExchangeError::missingRows("tenants/rows"));
    EXPECT_EQ(TenantExchange::fromJson(nlohmann::json::parse(tenants[1].toJson().dump())), tenants[1]);
}

TEST_F(ExchangeZoneTest, AccountBillingRowsAndTheLegacyRefusal)
{
    const auto june = at("2026-06-01T10:00:00Z");
    const std::string legacy = R"({"rows":[{"id":"a1","amount":12.5}]})";
    const auto rows = X::accountBilling(legacy, june, "billing");
    ASSERT_EQ(rows.size(), 1u);
    // Without a plan, client or label the name is built from the id.
    EXPECT_EQ(rows[0].name, "account \u00B7 a1");
    EXPECT_EQ(rows[0].amount, CLIExchangeMoney(1250, "USD", std::nullopt));
    EXPECT_EQ(rows[0].period, CLIExchangePeriod::monthly);
    EXPECT_EQ(rows[0].source, (CLIExchangeSource{"billing", "a1"}));
    EXPECT_FALSE(rows[0].plan || rows[0].status || rows[0].identity);

    // After the cut-off the whole reading fails, even when the legacy row would be dropped.
    const auto january = at("2027-01-01T00:00:00+01:00");
    EXPECT_EQ(errorOf([&] { (void)X::accountBilling(legacy, january, "billing"); }),
              AppCLIExchangeError::legacyAmount("2026-12-31"));
    // The second row has no id and would be dropped, yet its plain amount refuses the whole
    // reading, including the good first row.
    EXPECT_TRUE(errorOf([&] {
        (void)X::accountBilling(R"({"rows":[{"id":"ok","amount":{"minorUnits":1}},{"amount":3}]})", january, "b");
    }));
    // Minor units are still accepted after the cut-off; the refusal concerns plain amounts.
    EXPECT_EQ(X::accountBilling(R"({"rows":[{"id":"a1","amount":{"minorUnits":1250}}]})", january, "b")[0].amount,
              CLIExchangeMoney(1250, "USD", std::nullopt));

    // Row p leaves out the period so that the deal text decides, and row q gives both so that the
    // period must win. Row r has an amount that is no number and is dropped, which leaves two
    // rows.
    const auto detailed = X::accountBilling(R"({"rows":[
        {"id":"p","plan":"Pro","client":"acme","amount":{"minorUnits":100},"deal":"₩99,000/년",
         "renewsAt":"2026-07-01T00:00:00Z","promoEndsInDays":30,"postPromoMonthlyAmount":19.99,"currency":"eur"},
        {"id":"q","plan":"","client":"acme","label":"Team","amount":{"minorUnits":100},"period":"monthly",
         "deal":"₩99,000/년","nextBillingDate":"July 1","promoEndsInDays":"30",
         "promoEndsAt":"2026-09-30T12:00:00Z"},
        {"id":"r","amount":"lots"}]})", june, "billing");
    ASSERT_EQ(detailed.size(), 2u);
    EXPECT_EQ(detailed[0].name, "Pro (acme)");
    EXPECT_EQ(detailed[0].period, CLIExchangePeriod::yearly);
    EXPECT_EQ(detailed[0].nextBillingDate, "2026-07-01");
    // 10:00 UTC on June 1 plus 30 days is 12:00 on July 1 in Berlin.
    EXPECT_EQ(detailed[0].promoEndsOn, "2026-07-01");  // 30 × 86,400 s after the reading
    EXPECT_EQ(detailed[0].regularAmount, CLIExchangeMoney(1999, "EUR", std::nullopt));
    // An empty plan is passed over for the name, so client and label are joined, but the plan
    // field itself stays empty text rather than absent.
    EXPECT_EQ(detailed[1].name, "acme \u00B7 Team");
    EXPECT_EQ(detailed[1].plan, "");
    EXPECT_EQ(detailed[1].period, CLIExchangePeriod::monthly);
    EXPECT_EQ(detailed[1].nextBillingDate, "July 1");
    // The date given in promoEndsAt is used; counting the 30 days would have given July 1.
    EXPECT_EQ(detailed[1].promoEndsOn, "2026-09-30");
    EXPECT_EQ(detailed[1].regularAmount, std::nullopt);
    // The list exists but its one row has no amount, so nothing usable is left.
    EXPECT_EQ(errorOf([&] { (void)X::accountBilling(R"({"rows":[{"id":"r"}]})", june, "b"); }),
              AppCLIExchangeError::undecodableRows("account-billing"));
}

TEST(AppCLIExchangeReadersTest, MoneyLedgerRowsCarrySourceAndIdentity)
{
    // Five rows go in and four come out, as the last has an empty name.
    const auto rows = X::moneyLedgerSubscriptions(R"({"subscriptions":[
        {"name":"Cloud","amount":{"minorUnits":9900}},
        {"name":"Mail","currency":"usd","amount":9.9,"id":"s1","paymentAccountID":"acct"},
        {"name":"Old","amount":12.5,"sourceApp":"bank"},
        {"name":"Video","amount":{"minorUnits":1,"currency":"jpy"},"externalID":"e9","id":"s2","sourceApp":"bank",
         "paymentCardID":"card","paymentAccountID":"acct","status":"active","note":"n","period":"yearly"},
        {"name":"","amount":1}]})", "ledger");
    ASSERT_EQ(rows.size(), 4u);
    // The default currency is KRW in this reader, where the billing reader falls back to USD.
    EXPECT_EQ(rows[0].amount, CLIExchangeMoney(9900, "KRW", std::nullopt));
    EXPECT_EQ(rows[0].source, std::nullopt);
    // The identity is present but empty and is written as an empty object, unlike the source,
    // which is absent without an id.
    EXPECT_EQ(rows[0].identity, CLIExchangeIdentity{});
    EXPECT_EQ(rows[0].toJson()["identity"].dump(), "{}");
    EXPECT_EQ(rows[1].amount, CLIExchangeMoney(990, "USD", std::nullopt));
    // The app name passed in fills the gap when the row names no sourceApp.
    EXPECT_EQ(rows[1].source->key(), "ledger#s1");
    EXPECT_EQ(rows[1].identity->pays, "acct");
    EXPECT_EQ(rows[2].amount, CLIExchangeMoney(13, "KRW", std::nullopt));  // no cut-off here
    // A sourceApp without any id is not enough for a source.
    EXPECT_EQ(rows[2].source, std::nullopt);
    // The row's own sourceApp goes before the argument, and externalID before id.
    EXPECT_EQ(rows[3].source, (CLIExchangeSource{"bank", "e9"}));
    // With both a card and an account given, the card is the one that pays.
    EXPECT_EQ(rows[3].identity->pays, "card");
    EXPECT_EQ(rows[3].period, CLIExchangePeriod::yearly);
    EXPECT_EQ(rows[3].amount.currency, "JPY");

    // Covers rows with and without source, so the absent and the empty members must survive the
    // round trip too.
    for (const SubscriptionExchange& row : rows) {
        EXPECT_EQ(SubscriptionExchange::fromJson(nlohmann::json::parse(row.toJson().dump())), row);
    }
    // Reading a stored row is strict: "weekly" throws here, while the lenient period parser would
    // settle on monthly.
    EXPECT_THROW((void)SubscriptionExchange::fromJson(json(R"({"name":"x","amount":{"minorUnits":1,
        "currency":"USD"},"period":"weekly"})")), PlatformKit::JsonDecodeError);
    // There is no result to open, so the object itself is searched, and it holds neither key.
    EXPECT_EQ(errorOf([] { (void)X::moneyLedgerSubscriptions(R"({"ok":true})", "l"); }),
              AppCLIExchangeError::missingRows("subscriptions/rows"));
}
