/*
 * Checks how typed values are read out of parsed JSON and how failures are reported. Members can
 * be read in three strengths: required reads throw on absence, null or a wrong type, optional
 * reads turn absence and null into no value, and lenient reads do the same with a wrong type. The
 * table test reduces each result to text, absence or a failure kind so that accessors of different
 * types share one comparison. The other tests look at the error itself: its kind, the key path
 * from the document's root, and the message built from them.
 */
#include "PlatformKit/JsonDecoder.h"

#include "PlatformKit/Json.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace PlatformKit;

namespace {

using Kind = JsonDecodeError::Kind;

// Shared by the table test and the message test. The number in huge is 2^64 - 1, above the largest
// signed 64-bit integer, and whole is written with a fraction part though its value is integral.
const nlohmann::json record = parseJson(R"({
    "name": "Varn", "count": 3, "whole": 4.0, "half": 2.5, "huge": 18446744073709551615,
    "negative": -7, "flag": true, "none": null, "tags": ["a", "b"], "mixed": ["a", 1],
    "object": {"inner": "x"}, "list": [1, 2]
})");

// What one accessor made of one key: a value as text, absent, or a failure of a kind.
struct Outcome {
    // Both fields empty means the member was absent; outcomeOf never sets both.
    std::optional<std::string> value;
    std::optional<Kind> failure;
};

// Gives each result type one text form for the table. Doubles go through std::to_string and its
// six decimals, so 2.5 shows as 2.500000. A list puts a semicolon after each element, so a and b
// show as a;b; and an empty list shows as empty text, which still differs from an absent value.
template <class T>
std::string show(const T& value)
{
    if constexpr (std::is_same_v<T, std::string>) {
        return value;
    } else if constexpr (std::is_same_v<T, bool>) {
        return value ? "true" : "false";
    } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
        std::string joined;
        for (const std::string& element : value) {
            joined += element + ";";
        }
        return joined;
    } else {
        return std::to_string(value);
    }
}

// Tells optional results from plain ones at compile time by whether has_value exists, so one
// wrapper serves all strengths of accessor. Only JsonDecodeError becomes an outcome; another
// exception escapes and fails the test.
template <class Read>
Outcome outcomeOf(Read read)
{
    try {
        const auto value = read();
        if constexpr (requires { value.has_value(); }) {
            return value ? Outcome{show(*value), std::nullopt} : Outcome{std::nullopt, std::nullopt};
        } else {
            return Outcome{show(value), std::nullopt};
        }
    } catch (const JsonDecodeError& error) {
        return Outcome{std::nullopt, error.kind()};
    }
}

using Accessor = std::function<Outcome(const JsonDecoder&, const std::string&)>;

// A macro because the accessor's name has to be pasted in as a member call. The accessors return
// different types, and outcomeOf gives them the single signature that Accessor needs.
#define ACCESSOR(call) [](const JsonDecoder& d, const std::string& key) { return outcomeOf([&] { return d.call(key); }); }

// The accessor text serves only the trace, while read makes the call. Leaving both value and
// failure empty expects an absent result.
struct MemberCase {
    const char* accessor;
    Accessor read;
    const char* key;
    std::optional<std::string> value;
    std::optional<Kind> failure;
};

}  // namespace

TEST(JsonDecoderTest, MemberStrengthsDecideBetweenValueAbsenceAndFailure)
{
    // For integers the value decides, not the spelling: 4.0 reads as 4, while 2.5 and 2^64 - 1 are
    // wrongType, or absent when read leniently. For lists, stringArray gives an empty list for an
    // absent key but still throws when one element has the wrong type, as in mixed;
    // optionalStringArray keeps null apart from an empty list by returning no value.
    const std::vector<MemberCase> cases = {
        {"requiredString", ACCESSOR(requiredString), "name", "Varn", {}},
        {"requiredString", ACCESSOR(requiredString), "absent", {}, Kind::missing},
        {"requiredString", ACCESSOR(requiredString), "none", {}, Kind::null},
        {"requiredString", ACCESSOR(requiredString), "count", {}, Kind::wrongType},
        {"optionalString", ACCESSOR(optionalString), "absent", {}, {}},
        {"optionalString", ACCESSOR(optionalString), "none", {}, {}},
        {"optionalString", ACCESSOR(optionalString), "flag", {}, Kind::wrongType},
        {"lenientString", ACCESSOR(lenientString), "count", {}, {}},
        {"lenientString", ACCESSOR(lenientString), "name", "Varn", {}},
        {"requiredInt", ACCESSOR(requiredInt), "count", "3", {}},
        {"requiredInt", ACCESSOR(requiredInt), "whole", "4", {}},
        {"requiredInt", ACCESSOR(requiredInt), "negative", "-7", {}},
        {"requiredInt", ACCESSOR(requiredInt), "half", {}, Kind::wrongType},
        {"requiredInt", ACCESSOR(requiredInt), "huge", {}, Kind::wrongType},
        {"optionalInt", ACCESSOR(optionalInt), "name", {}, Kind::wrongType},
        {"lenientInt", ACCESSOR(lenientInt), "half", {}, {}},
        {"lenientInt", ACCESSOR(lenientInt), "huge", {}, {}},
        {"requiredDouble", ACCESSOR(requiredDouble), "half", "2.500000", {}},
        {"requiredDouble", ACCESSOR(requiredDouble), "flag", {}, Kind::wrongType},
        {"optionalDouble", ACCESSOR(optionalDouble), "none", {}, {}},
        {"lenientDouble", ACCESSOR(lenientDouble), "name", {}, {}},
        {"requiredBool", ACCESSOR(requiredBool), "flag", "true", {}},
        {"requiredBool", ACCESSOR(requiredBool), "count", {}, Kind::wrongType},
        {"optionalBool", ACCESSOR(optionalBool), "name", {}, Kind::wrongType},
        {"lenientBool", ACCESSOR(lenientBool), "name", {}, {}},
        {"stringArray", ACCESSOR(stringArray), "tags", "a;b;", {}},
        {"stringArray", ACCESSOR(stringArray), "absent", "", {}},
        {"stringArray", ACCESSOR(stringArray), "mixed", {}, Kind::wrongType},
        {"stringArray", ACCESSOR(stringArray), "name", {}, Kind::wrongType},
        {"optionalStringArray", ACCESSOR(optionalStringArray), "none", {}, {}},
        {"requiredStringArray", ACCESSOR(requiredStringArray), "absent", {}, Kind::missing},
    };
    const JsonDecoder decoder(record);
    for (const MemberCase& testCase : cases) {
        SCOPED_TRACE(std::string(testCase.accessor) + " " + testCase.key);
        const Outcome outcome = testCase.read(decoder, testCase.key);
        EXPECT_EQ(outcome.value, testCase.value);
        EXPECT_EQ(outcome.failure, testCase.failure);
    }
}

TEST(JsonDecoderTest, LenientMembersNeverFailEvenOutsideAnObject)
{
    const nlohmann::json notObject = nlohmann::json::array({1});
    const JsonDecoder decoder(notObject);
    EXPECT_EQ(decoder.lenientString("name"), std::nullopt);
    EXPECT_EQ(decoder.lenientInt("name"), std::nullopt);
    EXPECT_EQ(decoder.lenientBool("name"), std::nullopt);
    // An optional read forgives a missing member but not a container that cannot have members. The
    // error therefore says that an object was expected, not a string.
    try {
        (void)decoder.optionalString("name");
        // FAIL returns from the test and does not throw, so the catch below cannot mistake it for
        // the expected error.
        FAIL() << "an array has no members";
    } catch (const JsonDecodeError& error) {
        EXPECT_EQ(error.kind(), Kind::wrongType);
        EXPECT_EQ(error.expected(), JsonDecodeError::Expected::object);
    }
}

TEST(JsonDecoderTest, FailuresNameTheKeyPathDownThroughObjectsAndArrays)
{
    const nlohmann::json document = parseJson(R"({"apps": [{"slug": "a"}, {"slug": "b"}, {"slug": 3}]})");
    // The element reader sees only its own object, yet the path in the error must start at the
    // document's root. The elements at 0 and 1 pass, and the number 3 at index 2 stops the read.
    const auto slugs = [&] {
        return JsonDecoder(document).requiredArray("apps",
                                                   [](const JsonDecoder& app) { return app.requiredString("slug"); });
    };
    try {
        (void)slugs();
        FAIL() << "the third slug is a number";
    } catch (const JsonDecodeError& error) {
        EXPECT_EQ(error.kind(), Kind::wrongType);
        // Keys are held as strings and positions as zero-based std::size_t, which lets the text
        // form print the third app as apps[2].slug.
        EXPECT_EQ(error.path(), (JsonPath{std::string("apps"), std::size_t{2}, std::string("slug")}));
        EXPECT_EQ(std::string(error.what()), "The value for the key \"apps[2].slug\" is a number, not a string");
    }

    const nlohmann::json good = parseJson(R"({"apps": [{"slug": "a"}, {"slug": "b"}]})");
    EXPECT_EQ(JsonDecoder(good).array("apps", [](const JsonDecoder& app) { return app.requiredString("slug"); }),
              (std::vector<std::string>{"a", "b"}));
    // Unlike requiredArray, array takes an absent key as an empty list, so the element reader has
    // nothing to run on.
    EXPECT_TRUE(JsonDecoder(good).array("absent", [](const JsonDecoder& app) { return app.string(); }).empty());
}

TEST(JsonDecoderTest, RawRecordReadersGetTheEnclosingPathInFront)
{
    const nlohmann::json document = parseJson(R"({"outer": {"items": [{"id": "x"}, {"id": null}]}})");
    // A record that reads itself from raw JSON knows nothing of where it sits.
    const auto readId = [](const nlohmann::json& json) { return JsonDecoder(json).requiredString("id"); };
    // Fails with a bare message and no path, as a check on a value's meaning would. The enclosing
    // read turns that into kind invalid and words the message around the key and the given reason.
    const auto rule = [](const nlohmann::json&) -> std::string { throw JsonDecodeError("no such plan"); };
    const JsonDecoder decoder(document);

    try {
        (void)decoder.requiredObject("outer").requiredArray("items", readId);
        FAIL() << "the second id is null";
    } catch (const JsonDecodeError& error) {
        EXPECT_EQ(error.kind(), Kind::null);
        EXPECT_EQ(jsonPathText(error.path()), "outer.items[1].id");
        EXPECT_EQ(std::string(error.what()), "The value for the key \"outer.items[1].id\" is null");
    }
    try {
        (void)decoder.required("outer", rule);
        FAIL() << "the record's own rule refuses it";
    } catch (const JsonDecodeError& error) {
        EXPECT_EQ(error.kind(), Kind::invalid);
        EXPECT_EQ(std::string(error.what()), "The value for the key \"outer\" is not usable: no such plan");
    }
}

TEST(JsonDecoderTest, TopLevelTextsAreThoseOfASingleKey)
{
    const JsonDecoder decoder(record);
    // Whole messages are compared, so a change of wording shows up here. The last case uses
    // requireArray, which looks at the decoder's own value; there is no key to name, and the
    // message speaks of the top-level value.
    const std::vector<std::pair<std::function<void()>, std::string>> cases = {
        {[&] { (void)decoder.requiredString("sizeBytes"); }, "The value for the key \"sizeBytes\" is missing"},
        {[&] { (void)decoder.requiredInt("none"); }, "The value for the key \"none\" is null"},
        {[&] { (void)decoder.requiredBool("name"); }, "The value for the key \"name\" is a string, not a boolean"},
        {[&] { (void)decoder.requiredInt("half"); },
         "The value for the key \"half\" is a number, not an integer in range"},
        {[&] { decoder.requireArray(); }, "The top-level value is an object, not an array"},
    };
    for (const auto& [decode, expected] : cases) {
        SCOPED_TRACE(expected);
        try {
            decode();
            // ADD_FAILURE records the failure without returning, so the remaining cases still run.
            ADD_FAILURE() << "decoded";
        } catch (const JsonDecodeError& error) {
            EXPECT_EQ(std::string(error.what()), expected);
        }
    }
}

TEST(JsonDecoderTest, DatesAndUuidsAreCheckedBeyondTheirType)
{
    // The text in badUuid has 32 hex digits and four x characters, 36 in all. That is the length
    // of a dashed UUID, so a check of length alone would let it through.
    const nlohmann::json document = parseJson(R"({
        "date": "2024-03-01T12:00:00Z", "badDate": "yesterday",
        "uuid": "0a1b2c3d-4e5f-6789-abcd-ef0123456789", "badUuid": "0a1b2c3d4e5f6789abcdef0123456789xxxx"
    })");
    const JsonDecoder decoder(document);
    EXPECT_EQ(decoder.requiredDate("date"), parseISO8601("2024-03-01T12:00:00Z"));
    EXPECT_EQ(decoder.optionalDate("absent"), std::nullopt);
    // The UUID comes back in upper case whatever the case of the input, so compare against the
    // upper-case form.
    EXPECT_EQ(decoder.requiredUuid("uuid"), "0A1B2C3D-4E5F-6789-ABCD-EF0123456789");

    // These values are strings, so the type is right and the kind is invalid, not wrongType. The
    // optional date read forgives an absent key but not a malformed value.
    const std::vector<std::pair<std::function<void()>, JsonDecodeError::Expected>> failures = {
        {[&] { (void)decoder.requiredDate("badDate"); }, JsonDecodeError::Expected::date},
        {[&] { (void)decoder.optionalDate("badDate"); }, JsonDecodeError::Expected::date},
        {[&] { (void)decoder.requiredUuid("badUuid"); }, JsonDecodeError::Expected::uuid},
    };
    for (const auto& [decode, expected] : failures) {
        try {
            decode();
            ADD_FAILURE() << "accepted";
        } catch (const JsonDecodeError& error) {
            EXPECT_EQ(error.kind(), Kind::invalid);
            EXPECT_EQ(error.expected(), expected);
        }
    }
}

TEST(JsonDecoderTest, TextThatIsNotJsonIsItsOwnKind)
{
    // The text stops before the value of a, so parsing fails before any key is looked up and the
    // path stays empty.
    try {
        (void)parseJson("{\"a\": ");
        FAIL() << "parsed";
    } catch (const JsonDecodeError& error) {
        EXPECT_EQ(error.kind(), Kind::notJson);
        EXPECT_TRUE(error.path().empty());
    }
}
