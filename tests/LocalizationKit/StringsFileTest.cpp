/*
 * Covers the steps from the raw bytes of a strings file to a table of keys and texts. Bytes are
 * first decoded to UTF-8, then read by a strict parser that accepts or rejects the file as a
 * whole. A looser scan collects single pairs and can still read text the strict form refuses.
 * Several inputs appear in both parser tests, with different results where the two disagree.
 */
#include "LocalizationKit/StringsFile.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace LocalizationKit;

namespace {

struct ParseCase {
    std::string name;
    std::string text;
    // No value means the whole text is rejected, which differs from an empty table.
    std::optional<StringsFile::Table> expected;
};

// Encodes text as UTF-16 bytes behind a byte order mark. Units are not checked, so it can also
// produce broken input such as a lone surrogate.
std::string utf16(const std::u16string& text, bool bigEndian)
{
    std::string bytes = bigEndian ? std::string("\xFE\xFF") : std::string("\xFF\xFE");
    for (const char16_t unit : text) {
        // Splits each unit into two bytes: 0xC81C becomes C8 1C in big-endian order and 1C C8 in
        // little-endian.
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

}  // namespace

TEST(StringsFileTest, ReadsTheOldStyleTextForm)
{
    // The raw literals pass their backslashes on to the parser. \UD83D\UDE00 joins into one
    // character, 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600, or F0 9F 98 80 in UTF-8. Octal \101 is
    // 65, "A", and \60 is 48, "0". A key without a value stands for itself. One bad spot, such as
    // a missing semicolon or a value that is no text, costs the whole table.
    const std::vector<ParseCase> cases = {
        {"plain pairs", "\"a\" = \"A\";\n\"b\"=\"B\";", StringsFile::Table{{"a", "A"}, {"b", "B"}}},
        {"comments of both kinds",
         "/* \"hidden\" = \"no\"; */\n// \"also\" = \"no\";\n\"k\" = /* inline */ \"v\"; // trailing",
         StringsFile::Table{{"k", "v"}}},
        {"escapes", R"("q\"uote" = "back\\slash\nline\ttab\rcr";)",
         StringsFile::Table{{"q\"uote", "back\\slash\nline\ttab\rcr"}}},
        {"unicode escapes with a surrogate pair", R"("u" = "\U00e9\UD83D\UDE00\U002A";)",
         StringsFile::Table{{"u", "\xC3\xA9\xF0\x9F\x98\x80*"}}},
        {"octal escape", R"("o" = "\101\60";)", StringsFile::Table{{"o", "A0"}}},
        {"Korean text as it is", "\"greeting\" = \"안녕하세요\";", StringsFile::Table{{"greeting", "안녕하세요"}}},
        {"unquoted words and a key alone", "plain = word.v1;\n\"self\";", StringsFile::Table{{"plain", "word.v1"}, {"self", "self"}}},
        {"outer braces", "{ \"a\" = \"1\"; }", StringsFile::Table{{"a", "1"}}},
        {"a later pair wins", "\"a\" = \"1\"; \"a\" = \"2\";", StringsFile::Table{{"a", "2"}}},
        {"missing semicolon", "\"a\" = \"1\"\n\"b\" = \"2\";", std::nullopt},
        {"unterminated comment", "\"a\" = \"1\"; /* open", std::nullopt},
        {"unterminated string", "\"a\" = \"1", std::nullopt},
        {"a value that is no text", "\"a\" = ( \"x\" );", std::nullopt},
        {"empty file", "  /* nothing */ ", std::nullopt},
        {"XML property list",
         R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict><key>x</key><string>X</string></dict></plist>)",
         StringsFile::Table{{"x", "X"}}},
        {"XML property list holding a number",
         R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict><key>n</key><integer>1</integer></dict></plist>)",
         std::nullopt},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(StringsFile::parsePropertyListText(testCase.text), testCase.expected);
    }
}

TEST(StringsFileTest, DecodesUtf16WithByteOrderMarkAndRejectsInvalidUtf8)
{
    const std::u16string text = u"\"title\" = \"제목\";";
    const std::string expected = "\"title\" = \"제목\";";
    EXPECT_EQ(StringsFile::decodeText(utf16(text, false)), expected);
    EXPECT_EQ(StringsFile::decodeText(utf16(text, true)), expected);
    // A UTF-8 byte order mark is dropped; left in, it would stand before the first key.
    EXPECT_EQ(StringsFile::decodeText("\xEF\xBB\xBF" + expected), expected);
    // C3 opens a two-byte sequence, but a quote follows where the second byte belongs.
    EXPECT_EQ(StringsFile::decodeText("\"a\" = \"\xC3\";"), std::nullopt);
    EXPECT_EQ(StringsFile::decodeText(utf16(u"\xD800", false)), std::nullopt);  // lone surrogate
    EXPECT_EQ(StringsFile::decodeText("\xFF\xFE\x41"), std::nullopt);            // odd length
}

TEST(StringsFileTest, PairScanReadsWhatTheStrictFormRejects)
{
    struct PairCase {
        std::string name;
        std::string text;
        StringsFile::Table expected;
    };
    // The scan knows nothing of comments, so it picks up a pair inside one. In "a" = "1" "b" =
    // "2"; the first pair lacks its semicolon and is skipped, and the scan goes on to find b. An
    // unknown escape loses only its backslash: \q gives q.
    const std::vector<PairCase> cases = {
        {"escaped quote in the key, escaped line feed in the value", R"("a\"b" = "x\ny";)", {{"a\"b", "x\ny"}}},
        {"a pair inside a comment block", "/* \"c\" = \"d\"; */", {{"c", "d"}}},
        {"a pair spread over lines", "\"k\"\n  =\n  \"v\"\n;", {{"k", "v"}}},
        {"a later pair wins", "\"a\" = \"1\"; \"a\" = \"2\";", {{"a", "2"}}},
        {"a broken pair does not hide the next one", "\"a\" = \"1\" \"b\" = \"2\";", {{"b", "2"}}},
        {"other escapes stand for themselves", R"("e" = "\q\\\t";)", {{"e", "q\\\t"}}},
        {"no pair at all", "nothing here", {}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Without any pair the result is an empty table; this scan has no way to report failure.
        EXPECT_EQ(StringsFile::parsePairs(testCase.text), testCase.expected);
    }
    // A backslash at the very end has nothing to escape and is kept, so unescaping must not read
    // past the text.
    EXPECT_EQ(StringsFile::unescapePairText("end\\"), "end\\");
}
