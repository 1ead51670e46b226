/*
 * Pins down the text that writeJson produces and what parseJson accepts. Tables of values and
 * exact expected text fix layout, key order, escaping and number forms, and several tests parse
 * the output again to show that the value survived. In the other direction, malformed text must
 * make parseJson throw JsonDecodeError and parseJsonIfValid return nullopt. The one leniency is a
 * lone surrogate escape, which both read as U+FFFD.
 */
#include "PlatformKit/Json.h"

#include "PlatformKit/Text.h"

#include "TextCases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace PlatformKit;

namespace {

struct WriteCase {
    std::string name;
    JsonValue value;
    JsonWriteOptions options;
    std::string expected;
};

// The flags stand, in order, for indented layout, sorted keys and escaped slashes.
constexpr JsonWriteOptions pretty{true, true, true};
constexpr JsonWriteOptions compact{false, true, true};
constexpr JsonWriteOptions compactUnsorted{false, false, true};
constexpr JsonWriteOptions prettyUnsorted{true, false, true};
constexpr JsonWriteOptions compactPlainSlashes{false, true, false};

// Adds members in the order listed, which the insertion-order cases rely on. A repeated key would
// overwrite the earlier value.
JsonValue object(std::initializer_list<std::pair<const char*, JsonValue>> members)
{
    JsonValue result = JsonValue::object();
    for (const auto& [key, value] : members) {
        result[key] = value;
    }
    return result;
}

}  // namespace

TEST(JsonTest, WriterMatchesPlatformLayout)
{
    // Keys are out of alphabetical order at both object levels, so sorted and unsorted output must
    // differ in each. The empty array and empty object bring out the pretty layout's blank line
    // between the brackets.
    const JsonValue nested = object({{"zeta", 1},
                                     {"alpha", JsonValue::array({true, nullptr, "x"})},
                                     {"mid", object({{"b", 2}, {"a", JsonValue::object()}})},
                                     {"empty", JsonValue::array()}});
    // Pretty text has a space on both sides of the colon, two spaces per level and no final
    // newline. Sorting compares bytes, not letters: B is 0x42, _ is 0x5F, a is 0x61 and b is 0x62,
    // so capitals come first, and the accented key, starting with 0xC3, comes last.
    const std::vector<WriteCase> cases = {
        {"pretty sorted", nested, pretty,
         "{\n"
         "  \"alpha\" : [\n"
         "    true,\n"
         "    null,\n"
         "    \"x\"\n"
         "  ],\n"
         "  \"empty\" : [\n"
         "\n"
         "  ],\n"
         "  \"mid\" : {\n"
         "    \"a\" : {\n"
         "\n"
         "    },\n"
         "    \"b\" : 2\n"
         "  },\n"
         "  \"zeta\" : 1\n"
         "}"},
        {"pretty in insertion order", nested, prettyUnsorted,
         "{\n"
         "  \"zeta\" : 1,\n"
         "  \"alpha\" : [\n"
         "    true,\n"
         "    null,\n"
         "    \"x\"\n"
         "  ],\n"
         "  \"mid\" : {\n"
         "    \"b\" : 2,\n"
         "    \"a\" : {\n"
         "\n"
         "    }\n"
         "  },\n"
         "  \"empty\" : [\n"
         "\n"
         "  ]\n"
         "}"},
        {"compact sorted", nested, compact, R"({"alpha":[true,null,"x"],"empty":[],"mid":{"a":{},"b":2},"zeta":1})"},
        {"compact in insertion order", nested, compactUnsorted,
         R"({"zeta":1,"alpha":[true,null,"x"],"mid":{"b":2,"a":{}},"empty":[]})"},
        {"envelope", object({{"result", "a/b"}, {"ok", true}}), compact, R"({"ok":true,"result":"a\/b"})"},
        {"slashes kept", object({{"url", "https://x.test/a"}}), compactPlainSlashes, R"({"url":"https://x.test/a"})"},
        {"empty object alone", JsonValue::object(), pretty, "{\n\n}"},
        {"empty array alone", JsonValue::array(), pretty, "[\n\n]"},
        {"empty compact", JsonValue::array({JsonValue::object(), JsonValue::array()}), compact, "[{},[]]"},
        {"array of arrays", JsonValue::array({JsonValue::array({1}), 2}), pretty, "[\n  [\n    1\n  ],\n  2\n]"},
        {"scalar at top", "text", pretty, "\"text\""},
        {"null at top", nullptr, compact, "null"},
        {"keys by byte order", object({{"b", 1}, {"B", 2}, {"a", 3}, {"_", 4}, {"\xC3\xA9", 5}, {"aa", 6}}), compact,
         "{\"B\":2,\"_\":4,\"a\":3,\"aa\":6,\"b\":1,\"\xC3\xA9\":5}"},
        {"key is escaped", object({{"a/\"b", 1}}), compact, R"({"a\/\"b":1})"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(writeJson(testCase.value, testCase.options), testCase.expected);
    }
}

TEST(JsonTest, WriterEscapesWhatJsonRequiresAndKeepsVisibleText)
{
    struct Case {
        std::string input;
        std::string expected;
    };
    // The control character case passes its length, 4, because its first byte is zero and would
    // otherwise end the string. U+2028 is escaped although JSON allows it raw. A byte that is not
    // valid UTF-8 cannot be kept, so 0xFF is replaced by U+FFFD, which is EF BF BD.
    const std::vector<Case> cases = {
        {"plain", "\"plain\""},
        {"quote \" backslash \\", R"("quote \" backslash \\")"},
        {"a/b", R"("a\/b")"},
        {"\n\r\t\b\f", R"("\n\r\t\b\f")"},
        {std::string("\x00\x01\x1f\x0b", 4), R"("\u0000\u0001\u001f\u000b")"},
        {"\x7f", R"("\u007f")"},
        {"\xED\x95\x9C\xEA\xB8\x80 caf\xC3\xA9 \xF0\x9F\x98\x80", "\"\xED\x95\x9C\xEA\xB8\x80 caf\xC3\xA9 \xF0\x9F\x98\x80\""},
        {"\xE2\x80\xA8", R"("\u2028")"},
        {"bad \xFF byte", "\"bad \xEF\xBF\xBD byte\""},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testing::PrintToString(testCase.input));
        EXPECT_EQ(writeJson(JsonValue(testCase.input), compact), testCase.expected);
    }
}

TEST(JsonTest, WriterEscapesWhatDrawsAsNothingAndReadsBackTheSame)
{
    using PlatformKitTesting::utf8;
    struct Case {
        const char* name;
        std::string input;
        std::string expected;  // between the quotes
    };
    // A code point above U+FFFF is escaped as a surrogate pair. For U+E0067, subtracting 0x10000
    // leaves 0xD0067; its upper bits, 0x340, give db40 and its low ten bits, 0x067, give dc67. A
    // variation selector depends on what comes before it: after the kept U+2764 it stays raw, but
    // at the start, or after another escaped selector, it is escaped.
    const std::vector<Case> cases = {
        {"right-to-left override", "a" + utf8(0x202E) + "b", R"(a\u202eb)"},
        {"isolates", utf8(0x2066) + utf8(0x2067) + utf8(0x2068) + "x" + utf8(0x2069), R"(\u2066\u2067\u2068x\u2069)"},
        {"tag characters", "flag" + utf8(0xE0067) + utf8(0xE007F), R"(flag\udb40\udc67\udb40\udc7f)"},
        {"zero width joiner inside an emoji", utf8(0x1F469) + utf8(0x200D) + utf8(0x1F4BB),
         utf8(0x1F469) + R"(\u200d)" + utf8(0x1F4BB)},
        {"byte order mark", utf8(0xFEFF) + "id", R"(\ufeffid)"},
        {"C1 controls", utf8(0x0085) + utf8(0x009B) + "31m", R"(\u0085\u009b31m)"},
        {"delete", "a\x7f", R"(a\u007f)"},
        {"escape", "\x1b[2J", R"(\u001b[2J)"},
        {"soft hyphen and Hangul filler", "pay" + utf8(0x00AD) + "pal" + utf8(0x3164), R"(pay\u00adpal\u3164)"},
        {"a format character beyond the first plane", utf8(0x1D173), R"(\ud834\udd73)"},
        {"a variation selector after a kept character stays", utf8(0x2764) + utf8(0xFE0F), utf8(0x2764) + utf8(0xFE0F)},
        {"a variation selector alone is shown", utf8(0xFE0F) + utf8(0xFE0F), R"(\ufe0f\ufe0f)"},
        {"ordinary text beyond the first plane stays", utf8(0x1F600) + utf8(0x20000), utf8(0x1F600) + utf8(0x20000)},
        {"Hangul and combining marks stay", "\xED\x95\x9C" + utf8(0x0065) + utf8(0x0301), "\xED\x95\x9C" + utf8(0x0065) + utf8(0x0301)},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const std::string written = writeJson(JsonValue(testCase.input), compact);
        EXPECT_EQ(written, "\"" + testCase.expected + "\"");
        // Escaping may change only the spelling, so the parsed text must equal the input exactly.
        EXPECT_EQ(parseJson(written), nlohmann::json(testCase.input));
        // Runs each input again as a member name, since keys need the same escaping as values.
        // Passing c_str loses nothing because none of these inputs contains a zero byte.
        const std::string asKey = writeJson(object({{testCase.input.c_str(), 1}}), compact);
        EXPECT_EQ(asKey, "{\"" + testCase.expected + "\":1}");
        EXPECT_EQ(parseJson(asKey).begin().key(), testCase.input);
    }
}

// Every code point of the planes where characters differ (the basic and supplementary
// multilingual planes and the special-purpose one of tags and selectors), in runs so that a
// variation selector meets characters before it: the output holds nothing the one-line
// rule would rewrite, and reads back as the text.
TEST(JsonTest, WriterLeavesNothingTheOneLineRuleShows)
{
    // Both ranges start at a multiple of this length and end just below one, so the runs cover
    // them exactly: 32 runs for 0 to 0x1FFFF and 16 for 0xE0000 to 0xEFFFF.
    constexpr char32_t run = 0x1000;
    for (const auto& [from, to] : {std::pair<char32_t, char32_t>{0, 0x1FFFF}, {0xE0000, 0xEFFFF}}) {
        for (char32_t first = from; first < to; first += run) {
            std::string text;
            for (char32_t codePoint = first; codePoint < first + run; ++codePoint) {
                // Surrogates have no valid UTF-8 form. Only the run from 0xD000 is affected; it
                // loses its upper half.
                if (codePoint < 0xD800 || codePoint > 0xDFFF) {
                    text += PlatformKitTesting::utf8(codePoint);
                }
            }
            const std::string written = writeJson(JsonValue(text), compact);
            const auto where = static_cast<std::uint32_t>(first);
            // Getting the same text back means the rule found nothing to rewrite. The assertion
            // ends the test at the first bad run and prints where that run starts.
            ASSERT_EQ(visibleControlCharactersOnOneLine(written), written) << "from U+" << std::hex << where;
            ASSERT_EQ(parseJson(written), nlohmann::json(text)) << "from U+" << std::hex << where;
        }
    }
}

TEST(JsonTest, ALoneSurrogateEscapeReadsAsAReplacementCharacterInItsStringAlone)
{
    using PlatformKitTesting::utf8;
    const std::string fffd = utf8(0xFFFD);
    struct Case {
        const char* json;  // a string literal of JSON
        std::string text;
    };
    // Two backslashes are one escaped backslash, so their number decides whether a u begins an
    // escape: after one or three it does, after two or four ud800 is plain text. A high surrogate
    // pairs only with a low one directly after it. In the longest case the first and last escapes
    // are therefore replaced, while the middle two join into U+1F600.
    const std::vector<Case> cases = {
        {R"("\ud800")", fffd},
        {R"("\uDBFF")", fffd},
        {R"("\udc00")", fffd},
        {R"("a\ud800b")", "a" + fffd + "b"},
        {R"("\ud800\ud800")", fffd + fffd},
        {R"("\udc00\ud800")", fffd + fffd},
        {R"("\ud800\u0041")", fffd + "A"},
        {R"("\ud800\n")", fffd + "\n"},
        {R"("\ud83d\ude00")", utf8(0x1F600)},
        {R"("\ud800\ud83d\ude00\udfff")", fffd + utf8(0x1F600) + fffd},
        {R"("\\ud800")", "\\ud800"},
        {R"("\\\ud800")", "\\" + fffd},
        {R"("\\\\ud800")", "\\\\ud800"},
        {R"("\"\ud800")", "\"" + fffd},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.json);
        EXPECT_EQ(parseJson(testCase.json), nlohmann::json(testCase.text));
        EXPECT_EQ(parseJsonIfValid(testCase.json), nlohmann::json(testCase.text));
    }

    // The rest of the document reads as it is.
    const nlohmann::json catalogue = parseJson(R"({"products":[{"id":1,"name":"One\ud800","note":"\u00e9\\ud800"},
        {"id":2,"name":"Two \ud83d\ude00"}],"\udfff":true})");
    EXPECT_EQ(catalogue.at("products").at(0).at("name"), "One" + fffd);
    EXPECT_EQ(catalogue.at("products").at(0).at("note"), utf8(0xE9) + "\\ud800");
    EXPECT_EQ(catalogue.at("products").at(0).at("id"), 1);
    EXPECT_EQ(catalogue.at("products").at(1).at("name"), "Two " + utf8(0x1F600));
    // Member names are repaired like values, so the entry is found under U+FFFD.
    EXPECT_EQ(catalogue.at(fffd), true);

    // What is not JSON stays refused.
    for (const char* invalid : {R"("\ud80")", R"("\ud800)", R"(\ud800)", R"("\ud800\u12")", R"("\ud800\x")"}) {
        SCOPED_TRACE(invalid);
        // The leniency covers whole surrogate escapes only. A short escape, an unknown one or a
        // missing quote still makes the text invalid, even next to a lone surrogate.
        EXPECT_THROW((void)parseJson(invalid), JsonDecodeError);
        EXPECT_EQ(parseJsonIfValid(invalid), std::nullopt);
    }
}

TEST(JsonTest, WriterNumbersUseShortestRoundTripForm)
{
    struct Case {
        JsonValue value;
        std::string expected;
    };
    // Doubles with a whole value lose their fraction, so 2.0 becomes 2. Very small and very large
    // values switch to an exponent of at least two digits: 0.0001 stays plain while 0.00001
    // becomes 1e-05. The sum 0.1 + 0.2 needs 17 digits, as anything shorter would read back as a
    // different double.
    const std::vector<Case> cases = {
        {0, "0"},
        {-42, "-42"},
        {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
        {std::numeric_limits<std::uint64_t>::max(), "18446744073709551615"},
        {0.1, "0.1"},
        {0.1 + 0.2, "0.30000000000000004"},
        {2.0, "2"},
        {-2.5, "-2.5"},
        {100000.0, "100000"},
        {1234567.125, "1234567.125"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {1e16, "1e+16"},
        {1e21, "1e+21"},
        {4503599627370496.0, "4503599627370496"},
        {0.0, "0"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.expected);
        const std::string written = writeJson(testCase.value, compact);
        EXPECT_EQ(written, testCase.expected);
        // The text 2 parses as an integer although 2.0 was written; the comparison still holds
        // because nlohmann::json compares numbers of different kinds by value.
        EXPECT_EQ(parseJson(written), nlohmann::json(testCase.value)) << "does not read back";
    }
}

TEST(JsonTest, WriterRefusesValuesJsonCannotHold)
{
    // JSON has no spelling for NaN, infinity or raw bytes. The infinity inside an array inside an
    // object shows that nested values are checked too.
    const std::vector<JsonValue> values = {
        std::numeric_limits<double>::quiet_NaN(),
        std::numeric_limits<double>::infinity(),
        object({{"deep", JsonValue::array({-std::numeric_limits<double>::infinity()})}}),
        JsonValue::binary({1, 2}),
    };
    for (const auto& value : values) {
        EXPECT_THROW((void)writeJson(value), JsonEncodeError);
    }
}

TEST(JsonTest, WrittenTextReadsBackEqual)
{
    nlohmann::json value = parseJson(R"({"list":[1,2.5,"x\/y",{"k":null}],"t":"\u00e9\n","n":-7,"b":false})");
    // Key order may differ between these outputs, but nlohmann::json keeps its keys sorted, so it
    // plays no part in the comparison.
    for (const auto& options : {pretty, compact, compactUnsorted, compactPlainSlashes}) {
        EXPECT_EQ(parseJson(writeJson(value, options)), value);
    }
}

TEST(JsonTest, ParseIsStrict)
{
    // Comments, trailing commas and single quotes are refused even though some parsers allow them,
    // and so is anything after the first complete value. A raw 0xFF byte is an error here, whereas
    // the writer replaces it.
    const std::vector<std::string> invalid = {
        "", "   ", "{", "{\"a\":1,}", "[1,]", "// c\n{}", "{/* c */}", "{'a':1}", "{a:1}", "tru",
        "[1] [2]", "\"\xFF\"", "NaN", "01", "{\"a\":1}x",
    };
    for (const auto& text : invalid) {
        SCOPED_TRACE(testing::PrintToString(text));
        EXPECT_THROW((void)parseJson(text), JsonDecodeError);
        EXPECT_EQ(parseJsonIfValid(text), std::nullopt);
    }
    EXPECT_EQ(parseJson(" {\"a\" : [1, 2]}\n"), nlohmann::json::parse(R"({"a":[1,2]})"));
    // The text null is valid, so the result is an optional that holds a null value. Callers must
    // not confuse this with nullopt, which means the text was refused.
    EXPECT_EQ(parseJsonIfValid("null"), nlohmann::json(nullptr));

    try {
        (void)parseJson("{\"a\":1,}");
        FAIL();
    } catch (const JsonDecodeError& error) {
        // The message has to give the place in plain words, without the json.exception tag that
        // nlohmann puts into its own messages.
        const std::string message = error.what();
        EXPECT_NE(message.find("not valid JSON"), std::string::npos) << message;
        EXPECT_NE(message.find("line 1"), std::string::npos) << message;
        EXPECT_EQ(message.find("json.exception"), std::string::npos) << message;
    }
}
