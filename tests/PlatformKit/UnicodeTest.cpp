#include "PlatformKit/Unicode.h"

#include "PlatformKit/LocalizedOrder.h"

#include "TextCases.h"

#include <gtest/gtest.h>

#include <unicode/locid.h>

#include <string>
#include <vector>

using namespace PlatformKit;
using PlatformKitTesting::repeated;
using PlatformKitTesting::TextCase;

namespace {

// Sets ICU's default locale for one scope and puts the previous one back.
class ScopedLocale final {
public:
    explicit ScopedLocale(const char* name) : m_previous(icu::Locale::getDefault())
    {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale(name), status);
        EXPECT_TRUE(U_SUCCESS(status)) << name;
    }
    ~ScopedLocale()
    {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(m_previous, status);
    }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

private:
    icu::Locale m_previous;
};

int sign(int value)
{
    return (value > 0) - (value < 0);
}

}  // namespace

TEST(UnicodeTest, LowercasingMapsEachCharacterFullyWithoutContext)
{
    const std::vector<TextCase> cases = {
        {"", ""},
        {"HeLLo World 09_Z", "hello world 09_z"},
        {"\xC3\x89T\xC3\x89 \xC3\x80 PARIS", "\xC3\xA9t\xC3\xA9 \xC3\xA0 paris"},            // ÉTÉ À
        {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x83"},            // ΟΔΟΣ: no final ς
        {"\xC4\xB0", "i\xCC\x87"},                                                          // İ: two characters
        {"\xE1\xBA\x9E", "\xC3\x9F"},                                                       // ẞ
        {"\xD0\x9C\xD0\x9E\xD0\xA1\xD0\x9A\xD0\x92\xD0\x90", "\xD0\xBC\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0"},
        {"\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4 Varn", "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4 varn"},  // 한국어
        {"\xEF\xBC\xA1", "\xEF\xBD\x81"},                                                   // full-width A
        {"A\xFF" "B\xE2\x82", "a\xFF" "b\xE2\x82"},                                         // ill-formed bytes stay
    };
    for (const auto& [input, expected] : cases) {
        SCOPED_TRACE(input);
        EXPECT_EQ(lowercased(input), expected);
    }
    // Without a context rule, a lower-cased word is found inside a lower-cased longer word.
    EXPECT_NE(lowercased("\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3\xCE\x91").find(lowercased("\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3")),
              std::string::npos);
}

TEST(UnicodeTest, PrecomposingJoinsCanonicalEquivalents)
{
    const std::vector<TextCase> cases = {
        {"", ""},
        {"plain", "plain"},
        {"cafe\xCC\x81", "caf\xC3\xA9"},                                // e + U+0301
        {"caf\xC3\xA9", "caf\xC3\xA9"},                                 // already composed
        {"\xE1\x84\x92\xE1\x85\xA1\xE1\x86\xAB", "\xED\x95\x9C"},       // Hangul jamo give 한
        {"\xE2\x84\xAB", "\xC3\x85"},                                   // ANGSTROM SIGN is Å
        {"a\xFF" "e\xCC\x81", "a\xFF\xC3\xA9"},                          // ill-formed bytes stay
    };
    for (const auto& [input, expected] : cases) {
        SCOPED_TRACE(input);
        EXPECT_EQ(precomposed(input), expected);
    }
}

TEST(UnicodeTest, LettersAreTheAlphabeticCharacters)
{
    const struct {
        std::string text;
        bool letter;
    } cases[] = {
        {"b", true},   {".rc", true},           {"\xCE\xB2", true} /* β */, {"\xEA\xB0\x80", true} /* 가 */,
        {"", false},   {".-+_~", false},        {"\xE2\x98\x85", false} /* ★ */,
        {"7", false},  {"\xD9\xA1", false} /* Arabic-Indic one */, {"\xCC\x81", false} /* a lone accent */,
        {"\xFF", false}, {" \t", false},
    };
    for (const auto& [text, letter] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(holdsLetter(text), letter);
    }
}

TEST(UnicodeTest, LocalizedComparisonIgnoresCaseButNotAccents)
{
    struct Case {
        std::string a;
        std::string b;
        int expected;
    };
    const std::vector<Case> cases = {
        {"apple", "APPLE", 0},
        {"r\xC3\xA9sum\xC3\xA9", "R\xC3\x89SUM\xC3\x89", 0},             // résumé, RÉSUMÉ
        {"apple", "Banana", -1},                                        // bytes would put "B" first
        {"Zebra", "apple", 1},
        {"e", "\xC3\xA9", -1},                                          // accents still count
        {"\xEA\xB0\x80", "\xEB\x82\x98", -1},                           // 가 before 나
        {"", "a", -1},
    };
    // The C locale is read as root order, not as ICU's code-point POSIX order.
    for (const char* locale : {"en_US_POSIX", "en_US", "ko_KR"}) {
        ScopedLocale scoped(locale);
        for (const auto& [a, b, expected] : cases) {
            SCOPED_TRACE(std::string(locale) + ": " + a + " / " + b);
            EXPECT_EQ(sign(localizedCaseInsensitiveCompare(a, b)), expected);
            EXPECT_EQ(sign(localizedCaseInsensitiveCompare(b, a)), -expected);
        }
    }
}

TEST(UnicodeTest, LocalizedComparisonFollowsTheCurrentLocale)
{
    const std::string oUmlaut = "\xC3\xB6";  // ö: next to o in English, after z in Swedish
    {
        ScopedLocale english("en_US");
        EXPECT_LT(localizedCaseInsensitiveCompare(oUmlaut, "z"), 0);
    }
    {
        ScopedLocale swedish("sv_SE");
        EXPECT_GT(localizedCaseInsensitiveCompare(oUmlaut, "z"), 0);
        EXPECT_EQ(localizedCaseInsensitiveCompare("\xC3\x96", oUmlaut), 0);  // Ö, ö
    }
}

TEST(UnicodeTest, GraphemesKeepClustersWhole)
{
    const std::string flag = "\xF0\x9F\x87\xB0\xF0\x9F\x87\xB7";  // 🇰🇷, two code points
    const std::string family = "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";  // 👩‍👩‍👧
    struct Case {
        std::string text;
        std::size_t count;
    };
    const std::vector<Case> cases = {
        {"", 0},
        {"abc", 3},
        {"e\xCC\x81x", 2},                                   // é decomposed, x
        {flag + "a" + family, 3},
        {"\xE1\x84\x92\xE1\x85\xA1\xE1\x86\xAB\xEA\xB8\x80", 2},  // 한 in jamo, 글
        {"\r\n\n", 2},
        {"a\xFF\xFE", 3},                                    // each ill-formed byte is one
    };
    for (const auto& [text, count] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(graphemeCount(text), count);
        for (std::size_t n = 0; n <= count + 1; ++n) {
            const std::string prefix = graphemePrefix(text, n);
            EXPECT_TRUE(text.starts_with(prefix)) << n;
            EXPECT_EQ(graphemeCount(prefix), std::min(n, count)) << n;
            // What is left starts a new character: the prefix never ends inside a cluster.
            EXPECT_EQ(graphemeCount(text.substr(prefix.size())), count - std::min(n, count)) << n;
        }
    }
}

TEST(UnicodeTest, GraphemePrefixCountsCharactersNotCodePointsOrBytes)
{
    const std::string flag = "\xF0\x9F\x87\xB0\xF0\x9F\x87\xB7";
    EXPECT_EQ(graphemePrefix(repeated(flag, 130), 120), repeated(flag, 120));
    EXPECT_EQ(graphemePrefix("e\xCC\x81" "bc", 1), "e\xCC\x81");
    EXPECT_EQ(graphemePrefix(repeated("\xED\x95\x9C", 5), 2), repeated("\xED\x95\x9C", 2));
}

TEST(UnicodeTest, LocalizedOrderIgnoresCaseAndComparesDigitRunsByValue)
{
    struct Case {
        const char* locale;
        std::string a;
        std::string b;
        int expected;
    };
    const std::vector<Case> cases = {
        {"en_US_POSIX", "file2", "file10", -1},
        {"en_US_POSIX", "File 9.png", "file 10.png", -1},
        {"en_US_POSIX", "v1.10", "v1.9", 1},
        {"en_US_POSIX", "007", "7", 0},                    // the value counts, not the zeros
        {"en_US_POSIX", "apple", "APPLE", 0},
        {"en_US_POSIX", "apple", "Banana", -1},            // not capitals first
        {"en_US_POSIX", "resume", "r\xC3\xA9sum\xC3\xA9", -1},  // accents still count
        {"en_US_POSIX", "\xC3\xA4pple", "zebra", -1},
        {"sv", "\xC3\xA4pple", "zebra", 1},              // the user's language decides
        {"en_US_POSIX", "", "a", -1},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(std::string(testCase.locale) + ": " + testCase.a + " vs " + testCase.b);
        const ScopedLocale locale(testCase.locale);
        const LocalizedOrder order;
        EXPECT_EQ(sign(order.compare(testCase.a, testCase.b)), testCase.expected);
        EXPECT_EQ(sign(order.compare(testCase.b, testCase.a)), -testCase.expected);
    }
}
