#include "PlatformKit/Text.h"

#include "TextCases.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace PlatformKit;
using PlatformKitTesting::repeated;
using PlatformKitTesting::TextCase;
using PlatformKitTesting::utf8;

namespace {

const std::string fffd = "\xEF\xBF\xBD";

// Ill-formed input, each with the output of a maximal-subpart decoder.
const std::vector<TextCase> lossyCases = {
    {"plain ascii", "plain ascii"},
    {"caf\xC3\xA9 \xED\x95\x9C \xF0\x9F\x98\x80", "caf\xC3\xA9 \xED\x95\x9C \xF0\x9F\x98\x80"},
    {"a\x80" "b", "a" + fffd + "b"},
    {"\xFF\xFE", fffd + fffd},
    {"\xC0\xAF", fffd + fffd},                      // overlong "/"
    {"\xE0\x80\xAF", repeated(fffd, 3)},            // overlong, three bytes
    {"\xF0\x80\x80\xAF", repeated(fffd, 4)},        // overlong, four bytes
    {"\xED\xA0\x80", repeated(fffd, 3)},            // surrogate U+D800
    {"\xED\xBF\xBF", repeated(fffd, 3)},            // surrogate U+DFFF
    {"\xF4\x90\x80\x80", repeated(fffd, 4)},        // above U+10FFFF
    {"\xF5\x80", fffd + fffd},
    {"x\xE2\x82", "x" + fffd},                      // truncated at the end: one subpart
    {"\xF0\x9F\x98", fffd},
    {"\xE2\x82" "x", fffd + "x"},                   // truncated before ASCII
    {"\xE2\x82\xE2\x82\xAC", fffd + "\xE2\x82\xAC"},
    // The example of the Unicode standard's table 3-8.
    {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
     "a" + fffd + fffd + fffd + "b" + fffd + "c" + fffd + fffd + "d"},
    {std::string("a\0b", 3), std::string("a\0b", 3)},
};

}  // namespace

TEST(TextTest, TrimsWhiteSpaceAndNewlineSetAtBothEnds)
{
    const std::vector<TextCase> cases = {
        {"  hello  ", "hello"},
        {"\t\n\r\v\fhello\r\n", "hello"},
        {"\xC2\xA0hello\xC2\xA0", "hello"},                 // U+00A0
        {"\xC2\x85hello\xC2\x85", "hello"},                 // U+0085
        {"\xE2\x80\xA8hello\xE2\x80\xA9", "hello"},         // U+2028, U+2029
        {"\xE3\x80\x80\xED\x95\x9C\xE3\x80\x80", "\xED\x95\x9C"},  // U+3000 around Hangul
        {"\xE2\x80\x80\xE2\x80\x8A\xE2\x80\xAFx\xE2\x81\x9F\xE1\x9A\x80", "x"},  // U+2000, U+200A, U+202F, U+205F, U+1680
        {"a  b\n c", "a  b\n c"},                           // inner text untouched
        {" a  b\n c ", "a  b\n c"},
        {"   \n\t ", ""},
        {"", ""},
        {"\xE2\x80\x8Bx\xE2\x80\x8B", "\xE2\x80\x8Bx\xE2\x80\x8B"},  // U+200B is not white space
        {" \xFFx\xFF ", "\xFFx\xFF"},                       // invalid bytes kept as they are
        {" \xE2\x80 ", "\xE2\x80"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.input);
        EXPECT_EQ(trimWhitespaceAndNewlines(testCase.input), testCase.expected);
    }
}

TEST(TextTest, WhiteSpaceSetHasExactlyTheDocumentedMembers)
{
    const std::vector<char32_t> members = {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0x85, 0xA0, 0x1680,
                                           0x2000, 0x2005, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
    for (const char32_t codePoint : members) {
        SCOPED_TRACE(static_cast<unsigned>(codePoint));
        EXPECT_TRUE(isWhitespaceOrNewline(codePoint));
    }
    const std::vector<char32_t> others = {0x00, 0x08, 0x0E, 0x1F, 0x21, 'a', 0x84, 0x86, 0x9F, 0x200B,
                                          0x180E, 0x2060, 0xFEFF, 0x1FFF, 0x3001};
    for (const char32_t codePoint : others) {
        SCOPED_TRACE(static_cast<unsigned>(codePoint));
        EXPECT_FALSE(isWhitespaceOrNewline(codePoint));
    }
}

TEST(TextTest, LossyDecodingReplacesEachMaximalSubpart)
{
    for (const auto& testCase : lossyCases) {
        SCOPED_TRACE(testing::PrintToString(testCase.input));
        EXPECT_EQ(decodeUtf8Lossy(testCase.input), testCase.expected);
    }
}

TEST(TextTest, ValidUtf8IsExactlyWhatLossyDecodingKeeps)
{
    for (const auto& testCase : lossyCases) {
        SCOPED_TRACE(testing::PrintToString(testCase.input));
        EXPECT_EQ(isValidUtf8(testCase.input), testCase.input == testCase.expected);
    }
    // The edges of the well-formed ranges, and U+FFFD itself, are valid.
    for (const std::string& valid : {std::string(), std::string("\x7F"), std::string("\xC2\x80"), std::string("\xDF\xBF"),
                                     std::string("\xE0\xA0\x80"), std::string("\xED\x9F\xBF"), std::string("\xEE\x80\x80"),
                                     std::string("\xF0\x90\x80\x80"), std::string("\xF4\x8F\xBF\xBF"), fffd}) {
        SCOPED_TRACE(testing::PrintToString(valid));
        EXPECT_TRUE(isValidUtf8(valid));
        EXPECT_FALSE(isValidUtf8(valid + "\x80"));
        if (valid.size() > 1) {
            EXPECT_FALSE(isValidUtf8(valid.substr(0, valid.size() - 1))) << "cut off";
        }
    }
}

TEST(TextTest, StreamDecoderMatchesWholeDecodingForAnyChunking)
{
    for (const auto& testCase : lossyCases) {
        SCOPED_TRACE(testing::PrintToString(testCase.input));
        for (std::size_t chunkSize = 1; chunkSize <= 4; ++chunkSize) {
            SCOPED_TRACE(chunkSize);
            Utf8StreamDecoder decoder;
            std::string out;
            for (std::size_t offset = 0; offset < testCase.input.size(); offset += chunkSize) {
                out += decoder.feed(std::string_view(testCase.input).substr(offset, chunkSize));
            }
            out += decoder.finish();
            EXPECT_EQ(out, testCase.expected);
        }
    }
}

TEST(TextTest, StreamDecoderHoldsBackSplitCharacterUntilItCompletes)
{
    Utf8StreamDecoder decoder;
    EXPECT_EQ(decoder.feed("ab\xF0\x9F"), "ab");
    EXPECT_EQ(decoder.feed("\x98"), "");
    EXPECT_EQ(decoder.feed("\x80z"), "\xF0\x9F\x98\x80z");
    EXPECT_EQ(decoder.finish(), "");

    // An invalid byte is replaced at once, not held back.
    EXPECT_EQ(decoder.feed("\xFFq"), fffd + "q");

    // An incomplete tail is one replacement at the end of the stream.
    EXPECT_EQ(decoder.feed("\xED\x95"), "");
    EXPECT_EQ(decoder.finish(), fffd);
    EXPECT_EQ(decoder.finish(), "");
}

TEST(TextTest, AsciiLowercasingLeavesNonAsciiAlone)
{
    EXPECT_EQ(asciiLowercased("HeLLo World 09_Z"), "hello world 09_z");
    EXPECT_EQ(asciiLowercased("\xC3\x89T\xC3\x89"), "\xC3\x89t\xC3\x89");  // "ÉTÉ": É stays
    EXPECT_EQ(asciiLowercased(""), "");
}

TEST(TextTest, ParseDecimalInt64ReadsOnlyPlainSignedDecimals)
{
    const std::vector<std::pair<std::string, std::optional<std::int64_t>>> cases = {
        {"42", 42},
        {"+42", 42},
        {"-1", -1},
        {"007", 7},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"+-1", std::nullopt},
        {"++1", std::nullopt},
        {" 1", std::nullopt},
        {"12 ", std::nullopt},
        {"1.5", std::nullopt},
        {"1e3", std::nullopt},
        {"0x10", std::nullopt},
        {"abc", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE("\"" + text + "\"");
        EXPECT_EQ(parseDecimalInt64(text), expected);
    }
}

TEST(TextTest, ControlCharactersBecomeVisibleAndTheRestStays)
{
    // What a block and a single line show alike.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"caf\xC3\xA9 \xED\x95\x9C plain", "caf\xC3\xA9 \xED\x95\x9C plain"},
        {"\x1b[2J", "\\u001b[2J"},
        {"\x1b]52;c;cHduZWQ=\x07", "\\u001b]52;c;cHduZWQ=\\u0007"},
        {"fake\rok\b!", "fake\\u000dok\\u0008!"},
        {std::string("nul\0end", 7), "nul\\u0000end"},
        {"del\x7f", "del\\u007f"},
        {"c1 \xC2\x9B" "31m", "c1 \\u009b31m"},           // U+009B, the one-byte CSI
        {"stray \x9b" "31m", "stray \\x9b31m"},            // not UTF-8 at all
        {"\xE2\x80\xAE" "cod.exe", "\\u202ecod.exe"},      // right-to-left override
        {"\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD", "\\u202a\\u202b\\u202c\\u202d"},
        {"\xE2\x81\xA6x\xE2\x81\xA7\xE2\x81\xA8\xE2\x81\xA9", "\\u2066x\\u2067\\u2068\\u2069"},  // isolates
        {"\xE2\x80\x8E\xE2\x80\x8F", "\\u200e\\u200f"},    // direction marks
        {"pay\xE2\x80\x8Bpal \xE2\x80\x8C\xE2\x80\x8D\xE2\x81\xA0\xEF\xBB\xBF",
         "pay\\u200bpal \\u200c\\u200d\\u2060\\ufeff"},  // zero-width ones
        {"a\xE2\x80\xA8" "b\xE2\x80\xA9" "c", "a\\u2028b\\u2029c"},  // line and paragraph separators
        {"\xE2\x80\x8A\xE2\x80\x90\xE2\x80\xAF", "\xE2\x80\x8A\xE2\x80\x90\xE2\x80\xAF"},  // neighbours stay
    };
    for (const auto& [text, shown] : cases) {
        SCOPED_TRACE(shown);
        EXPECT_EQ(visibleControlCharacters(text), shown);
        EXPECT_EQ(visibleControlCharactersOnOneLine(text), shown);
    }
}

TEST(TextTest, CharactersThatDrawAsNothingAreShownByTheirUnicodeClass)
{
    // None of these is named by the rule: each is caught by its class or property.
    const std::vector<std::pair<char32_t, std::string>> hidden = {
        {U'\u061C', "\\u061c"},       // Arabic letter mark (a bidi control)
        {U'\u00AD', "\\u00ad"},       // soft hyphen
        {U'\u034F', "\\u034f"},       // combining grapheme joiner
        {U'\u115F', "\\u115f"},       // Hangul choseong filler
        {U'\u1160', "\\u1160"},       // Hangul jungseong filler
        {U'\u3164', "\\u3164"},       // Hangul filler
        {U'\u180E', "\\u180e"},       // Mongolian vowel separator
        {U'\u2061', "\\u2061"},       // invisible operators
        {U'\u2062', "\\u2062"},
        {U'\u2063', "\\u2063"},
        {U'\u2064', "\\u2064"},
        {U'\uFFF9', "\\ufff9"},       // interlinear annotation
        {U'\uFFFA', "\\ufffa"},
        {U'\uFFFB', "\\ufffb"},
        {U'\U000E0000', "\\U000e0000"},  // tags, at both ends of their block
        {U'\U000E0001', "\\U000e0001"},
        {U'\U000E0041', "\\U000e0041"},
        {U'\U000E007F', "\\U000e007f"},
        {U'\u202E', "\\u202e"},       // what the rule showed before keeps its form
        {U'\u001B', "\\u001b"},
    };
    for (const auto& [codePoint, shown] : hidden) {
        SCOPED_TRACE(shown);
        // Appended, not prefixed: g++ 12 at -O2 takes a literal prefix for an overlapping copy.
        std::string text = "a";
        text += utf8(codePoint);
        text += "1";
        EXPECT_EQ(visibleControlCharacters(text), "a" + shown + "1");
        EXPECT_EQ(visibleControlCharactersOnOneLine(text), "a" + shown + "1");
    }
}

TEST(TextTest, OrdinaryTextStaysWhole)
{
    const std::vector<std::string> ordinary = {
        "\xED\x95\x9C\xEA\xB8\x80 \xE1\x84\x92\xE1\x85\xA1\xE1\x86\xAB",  // Hangul syllables and conjoining jamo
        "cafe\xCC\x81 n\xCC\x83 \xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A \xD7\xA2\xD7\x91",  // combining marks, Arabic, Hebrew
        "\xE2\x9D\xA4\xEF\xB8\x8F \xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD \xF0\x9F\x87\xB0\xF0\x9F\x87\xB7",  // emoji forms, skin tone, flag
        "\xE8\xBE\xBB\xF3\xA0\x84\x80",  // an ideograph with its variant selector
    };
    for (const std::string& text : ordinary) {
        SCOPED_TRACE(text);
        EXPECT_EQ(visibleControlCharacters(text), text);
        EXPECT_EQ(visibleControlCharactersOnOneLine(text), text);
    }
    // A joined emoji shows its joiner, as every format character; a variation selector
    // with nothing to select, or a run of them, carries hidden data and is shown.
    EXPECT_EQ(visibleControlCharactersOnOneLine("\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB"),
              "\xF0\x9F\x91\xA9\\u200d\xF0\x9F\x92\xBB");
    EXPECT_EQ(visibleControlCharactersOnOneLine("\xEF\xB8\x8F" "a\xEF\xB8\x8F\xEF\xB8\x80\xF3\xA0\x84\x81"),
              "\\ufe0fa\xEF\xB8\x8F\\ufe00\\U000e0101");
}

TEST(TextTest, ABlockKeepsItsLinesAndShowsTheRest)
{
    const std::string text = "Innocent \xE2\x80\xAEgnp.exe\xE2\x80\xAC file\nring\x07 \x1b[31mred\n";
    EXPECT_EQ(visibleControlCharacters(text), "Innocent \\u202egnp.exe\\u202c file\nring\\u0007 \\u001b[31mred\n");
}

TEST(TextTest, ABlockKeepsItsLinesAndTabsAndOneLineShowsThem)
{
    const std::string text = "# Title\n\n- step\tone\r\n";
    EXPECT_EQ(visibleControlCharacters(text), "# Title\n\n- step\tone\\u000d\n");
    EXPECT_EQ(visibleControlCharactersOnOneLine(text), "# Title\\u000a\\u000a- step\\u0009one\\u000d\\u000a");
}

TEST(TextTest, ShortensInTheMiddleAtCharacterBoundaries)
{
    const std::string hangul = "\xED\x95\x9C";  // three bytes
    struct Case {
        std::string text;
        std::size_t maxBytes;
        std::string shortened;
    };
    const std::vector<Case> cases = {
        {"short enough", 40, "short enough"},
        {std::string(40, 'a'), 40, std::string(40, 'a')},
        {"0123456789abcdefghijKLMNOPQRSTUVWXYZ", 21, "012345678\u2026RSTUVWXYZ"},
        // The cuts step back from the middle of a character rather than split it.
        {repeated(hangul, 20), 20, repeated(hangul, 2) + "\u2026" + repeated(hangul, 3)},
        // Below 16 bytes the bound is 16.
        {std::string(100, 'z'), 3, std::string(6, 'z') + "\u2026" + std::string(7, 'z')},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.text);
        const std::string shortened = shortenedInTheMiddle(testCase.text, testCase.maxBytes);
        EXPECT_EQ(shortened, testCase.shortened);
        EXPECT_LE(shortened.size(), std::max<std::size_t>(testCase.maxBytes, 16));
        EXPECT_TRUE(isValidUtf8(shortened));
    }
}

TEST(TextTest, ShellQuotingMakesOneInertWord)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain", "'plain'"},
        {"", "''"},
        {"/a b/x$(touch pwned).vsix", "'/a b/x$(touch pwned).vsix'"},
        {"it's `here` \"now\"", "'it'\\''s `here` \"now\"'"},
        {"''", "''\\'''\\'''"},
    };
    for (const auto& [text, quoted] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(shellQuoted(text), quoted);
    }
}
