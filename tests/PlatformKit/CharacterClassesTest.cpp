/*
 * Checks the Unicode helpers that sort single code points into classes and those that walk through
 * UTF-8 text. The classifiers take a char32_t, while firstCodePoint, graphemeClusters and
 * keepingCodePoints take encoded text and so have to cope with an empty one. keepingCodePoints
 * joins the two halves: it is handed a classifier as its predicate.
 */
#include "PlatformKit/CharacterClasses.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace PlatformKit;

TEST(CharacterClassesTest, ClassifiesByGeneralCategoryAndProperty)
{
    struct Case {
        char32_t codePoint;
        // The flags are independent and do not sort a character into exactly one class: 五 is both
        // alphabetic and numeric, while a tab and a combining accent have none of the five.
        bool separator, punctuation, symbol, alphabetic, numeric;
    };
    const std::vector<Case> cases = {
        {U' ', true, false, false, false, false},
        {U'\u3000', true, false, false, false, false},   // ideographic space
        {U'\u2028', true, false, false, false, false},   // line separator
        {U'\t', false, false, false, false, false},      // a control, not Z*
        {U'-', false, true, false, false, false},
        {U'_', false, true, false, false, false},
        {U'「', false, true, false, false, false},
        {U'+', false, false, true, false, false},
        {U'₩', false, false, true, false, false},
        {U'^', false, false, true, false, false},
        {U'a', false, false, false, true, false},
        {U'앱', false, false, false, true, false},
        {U'漢', false, false, false, true, false},
        {U'7', false, false, false, false, true},
        {U'½', false, false, false, false, true},
        {U'五', false, false, false, true, true},
        {U'\u0301', false, false, false, false, false},  // combining acute: neither
    };
    for (const Case& c : cases) {
        // Printed as a number, so that a failure still names code points that have no visible
        // form.
        SCOPED_TRACE(static_cast<unsigned>(c.codePoint));
        EXPECT_EQ(isSeparatorCategory(c.codePoint), c.separator);
        EXPECT_EQ(isPunctuationCategory(c.codePoint), c.punctuation);
        EXPECT_EQ(isSymbolCategory(c.codePoint), c.symbol);
        EXPECT_EQ(isAlphabetic(c.codePoint), c.alphabetic);
        EXPECT_EQ(hasNumericType(c.codePoint), c.numeric);
    }
}

// Decoding stops after one code point, so an e with a combining accent gives the bare e. An empty
// text and a bad first byte both give U+FFFD, which a caller cannot tell from a text that really
// begins with that character.
TEST(CharacterClassesTest, FirstCodePointDecodesOrReplaces)
{
    EXPECT_EQ(firstCodePoint("앱을"), U'앱');
    EXPECT_EQ(firstCodePoint("e\u0301"), U'e');
    EXPECT_EQ(firstCodePoint(""), U'\uFFFD');
    EXPECT_EQ(firstCodePoint("\xff" "a"), U'\uFFFD');
}

TEST(CharacterClassesTest, CutsTextIntoUserPerceivedCharacters)
{
    // Clusters can be longer than one code point: three jamo form one syllable, CR and LF stay
    // together, and two regional indicators form one flag.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"", {}},
        {"ab-c", {"a", "b", "-", "c"}},
        {"e\u0301x", {"e\u0301", "x"}},
        {"\u1100\u1161\u11A8앱", {"\u1100\u1161\u11A8", "앱"}},  // a decomposed syllable is one character
        {"a\r\nb", {"a", "\r\n", "b"}},
        {"🇰🇷!", {"🇰🇷", "!"}},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        // The clusters are string_views and own no bytes, so they are copied into strings for the
        // comparison while `text` is still alive.
        const std::vector<std::string_view> clusters = graphemeClusters(text);
        EXPECT_EQ(std::vector<std::string>(clusters.begin(), clusters.end()), expected);
    }
}

TEST(CharacterClassesTest, KeepsOnlyTheChosenCodePoints)
{
    const auto lettersMarksNumbers = [](char32_t c) { return isLetterMarkOrNumberCategory(c); };
    struct Case {
        std::string text;
        std::string kept;
    };
    // What passes is kept as it stands: the e and its accent are not composed into one code point.
    // What fails leaves no blank behind, so "tab" and "here" run together.
    const std::vector<Case> cases = {
        {"a-b c", "abc"},
        {"한글 앱!", "한글앱"},
        {"e\u0301\u00bd\u4e94", "e\u0301\u00bd\u4e94"},  // a combining mark, a fraction, a CJK numeral
        {"tab\there\u2028", "tabhere"},
        {std::string("ok\xff\xfe", 4), "ok"},  // ill-formed bytes are dropped
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(keepingCodePoints(c.text, lettersMarksNumbers), c.kept);
    }
    // The predicate alone decides; here the letters go and the two marks stay.
    EXPECT_EQ(keepingCodePoints("a_b-c", [](char32_t c) { return c == U'_' || c == U'-'; }), "_-");
}
