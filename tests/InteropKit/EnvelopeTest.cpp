/*
 * Covers writing and reading a JSON envelope that holds either a result under "ok":true or an
 * error message under "ok":false. The writers are compared with exact text, so key order and
 * escaping are part of what is fixed here. The readers report failure by throwing, and outcomeOf
 * turns what was thrown into a value that the tables can compare. Two readers are contrasted:
 * parseObject hands back raw JSON and lets the JSON reader's error through, while decodeResult
 * converts to a type and reports unreadable text as a malformed envelope.
 */
#include "InteropKit/Envelope.h"

#include "PlatformKit/Json.h"
#include "PlatformKit/JsonDecoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using namespace InteropKit;

namespace {

// Declared in the order name, cli, version; the envelope sorts them.
struct Tool {
    std::string name;
    std::string cli;
    std::string version;

    // The keys must match those in fromJson, or a written tool would no longer read back.
    PlatformKit::JsonValue toJson() const
    {
        PlatformKit::JsonValue object = PlatformKit::JsonValue::object();
        object["name"] = name;
        object["cli"] = cli;
        object["version"] = version;
        return object;
    }
    static Tool fromJson(const nlohmann::json& json)
    {
        const PlatformKit::JsonDecoder decoder(json);
        return Tool{decoder.requiredString("name"), decoder.requiredString("cli"),
                    decoder.requiredString("version")};
    }
    // Memberwise equality lets the round-trip test compare the decoded tool with the original in
    // one step.
    bool operator==(const Tool&) const = default;
};

// What reading threw: an EnvelopeError, the JSON reader's error, or nothing.
struct ReadOutcome {
    // Stays empty when no EnvelopeError was thrown, so it compares directly with a row's optional
    // error: two empty values are equal.
    std::optional<EnvelopeError> envelopeError;
    bool readerError = false;
};

// Catches just the two expected error types; anything else escapes and fails the running test. If
// read returns normally, both fields keep their defaults.
template <class Read>
ReadOutcome outcomeOf(Read read)
{
    ReadOutcome outcome;
    try {
        read();
    } catch (const EnvelopeError& error) {
        outcome.envelopeError = error;
    } catch (const PlatformKit::JsonDecodeError&) {
        outcome.readerError = true;
    }
    return outcome;
}

}  // namespace

TEST(EnvelopeTest, WritesTheSuccessFormCompactWithEscapedSlashes)
{
    EXPECT_EQ(Envelope::ok(std::string("a/b")), R"({"ok":true,"result":"a\/b"})");
    EXPECT_EQ(Envelope::ok(Tool{"dorvale", "/opt/homebrew/bin/dorvale", "1.2.0"}),
              R"({"ok":true,"result":{"cli":"\/opt\/homebrew\/bin\/dorvale","name":"dorvale","version":"1.2.0"}})");
    // The input lists b before a and the output reverses them. The null member is written out, not
    // dropped.
    EXPECT_EQ(Envelope::okObject(nlohmann::json{{"b", 1}, {"a", nullptr}}), R"({"ok":true,"result":{"a":null,"b":1}})");
}

TEST(EnvelopeTest, PassesOnTheWritersRefusal)
{
    // JSON has no form for NaN or infinity. The second call hides the infinity behind a valid
    // number inside an array, so nested values must be checked too.
    EXPECT_THROW((void)Envelope::ok(PlatformKit::JsonValue(std::nan(""))), PlatformKit::JsonEncodeError);
    EXPECT_THROW((void)Envelope::okObject(nlohmann::json::array({1.0, INFINITY})), PlatformKit::JsonEncodeError);
}

TEST(EnvelopeTest, WritesTheFailureFormWithErrorFirst)
{
    // The error comes before ok because keys are sorted, not because failures have a layout of
    // their own.
    EXPECT_EQ(Envelope::fail("no/way"), R"({"error":{"message":"no\/way"},"ok":false})");
    EXPECT_EQ(Envelope::failObject("카드 없음"), R"({"error":{"message":"카드 없음"},"ok":false})");
}

TEST(EnvelopeTest, WrittenEnvelopesReadBack)
{
    const Tool tool{"n", "c/d", "v"};
    EXPECT_EQ(Envelope::decodeResult<Tool>(Envelope::ok(tool)), tool);
    // Compared as parsed JSON, so the escaped slash in the written text has to come back as the
    // plain "c/d".
    EXPECT_EQ(Envelope::parseObject(Envelope::ok(tool)), nlohmann::json::parse(R"({"cli":"c/d","name":"n","version":"v"})"));
    const ReadOutcome failed = outcomeOf([] { (void)Envelope::parseObject(Envelope::fail("boom")); });
    // Guards the dereference below, which would be undefined if nothing had been thrown.
    ASSERT_TRUE(failed.envelopeError);
    EXPECT_EQ(*failed.envelopeError, EnvelopeError::remote("boom"));
}

TEST(EnvelopeTest, ParseObjectAnswersTheResultOrThrows)
{
    struct Case {
        std::string text;
        std::optional<nlohmann::json> result;
        std::optional<EnvelopeError> error;
        bool readerError = false;
    };
    const EnvelopeError malformed = EnvelopeError::malformed();
    // A null result is a valid answer, but an absent result key is malformed, and ok must be a
    // real boolean. A failure without a usable text message becomes "unknown error". A bare string
    // or number is valid JSON, yet it ends in the reader's error like broken text, while a
    // top-level array counts as a malformed envelope.
    const Case cases[] = {
        {R"({"ok":true,"result":{"a":1}})", nlohmann::json{{"a", 1}}, {}},
        {R"({"ok":true,"result":null,"extra":2})", nlohmann::json(nullptr), {}},
        {R"({"ok":true,"result":[1,2]})", nlohmann::json::array({1, 2}), {}},
        {R"({"ok":true})", {}, malformed},
        {R"({"ok":true,"error":{"message":"x"}})", {}, malformed},
        {R"([{"ok":true,"result":1}])", {}, malformed},
        {R"({"ok":"true","result":1})", {}, malformed},
        {R"({"result":1})", {}, malformed},
        {R"({"ok":false,"error":{"message":"denied"}})", {}, EnvelopeError::remote("denied")},
        {R"({"ok":false})", {}, EnvelopeError::remote("unknown error")},
        {R"({"ok":false,"error":"denied"})", {}, EnvelopeError::remote("unknown error")},
        {R"({"ok":false,"error":{"message":7}})", {}, EnvelopeError::remote("unknown error")},
        {"not json", {}, {}, true},
        {"", {}, {}, true},
        {"\"ok\"", {}, {}, true},
        {"42", {}, {}, true},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.text);
        if (item.result) {
            EXPECT_EQ(Envelope::parseObject(item.text), *item.result);
            continue;
        }
        const ReadOutcome outcome = outcomeOf([&] { (void)Envelope::parseObject(item.text); });
        // Both fields are compared, so a row expecting one kind of error also rules out the other.
        EXPECT_EQ(outcome.readerError, item.readerError);
        EXPECT_EQ(outcome.envelopeError, item.error);
    }
}

TEST(EnvelopeTest, DecodeResultIsStricterThanParseObject)
{
    struct Case {
        std::string text;
        EnvelopeError error;
    };
    const EnvelopeError malformed = EnvelopeError::malformed();
    // A failure without a message is malformed here, where parseObject answers "unknown error".
    // When ok is false, a result that is also present is ignored. The values 5 and null are
    // refused because the requested type is a string.
    const Case cases[] = {
        {R"({"ok":false,"error":{}})", malformed},
        {R"({"ok":false})", malformed},
        {R"({"ok":true,"error":{"message":"x"}})", malformed},
        {R"({"ok":true,"result":5})", malformed},
        {R"({"ok":true,"result":null})", malformed},
        {R"({"ok":false,"error":{"message":"no"}})", EnvelopeError::remote("no")},
        {R"({"ok":false,"result":"a","error":{"message":"no"}})", EnvelopeError::remote("no")},
        {"garbage", malformed},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.text);
        const ReadOutcome outcome = outcomeOf([&] { (void)Envelope::decodeResult<std::string>(item.text); });
        // Holds even for "garbage": decodeResult turns the parse failure into a malformed
        // envelope.
        EXPECT_FALSE(outcome.readerError);
        EXPECT_EQ(outcome.envelopeError, item.error);
    }
    EXPECT_EQ(Envelope::decodeResult<std::string>(R"({"ok":true,"result":"x"})"), "x");
    EXPECT_EQ(Envelope::decodeResult<std::vector<int>>(R"({"ok":true,"result":[1,2]})"), (std::vector<int>{1, 2}));
}

TEST(EnvelopeTest, ErrorsDescribeThemselves)
{
    EXPECT_STREQ(EnvelopeError::malformed().what(), "malformed interop envelope");
    EXPECT_STREQ(EnvelopeError::remote("card locked").what(), "card locked");
    EXPECT_EQ(EnvelopeError::remote("card locked").kind(), EnvelopeError::Kind::remote);
    // A remote error with an empty message is still distinct from a malformed envelope.
    EXPECT_NE(EnvelopeError::remote(""), EnvelopeError::malformed());
}
