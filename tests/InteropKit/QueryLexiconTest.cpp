/*
 * Checks the word tables used to widen a query and the two functions built on them. One turns a
 * token into its normalised form, the stems left after cutting endings, and their synonyms; the
 * other thins out a list of tokens.
 */
#include "InteropKit/QueryLexicon.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace InteropKit;
using Strings = std::vector<std::string>;

TEST(QueryLexiconTest, TablesHoldTheirEntries)
{
    EXPECT_EQ(QueryLexicon::stopwords().size(), 42u);
    EXPECT_EQ(QueryLexicon::detail::synonyms().size(), 91u);
    const Strings& suffixes = QueryLexicon::detail::suffixes();
    EXPECT_EQ(suffixes.size(), 33u);
    // A set drops duplicates, so an equal size proves that no ending is listed twice.
    EXPECT_EQ(std::set<std::string>(suffixes.begin(), suffixes.end()).size(), 33u);
    for (const auto& [key, expansions] : QueryLexicon::detail::synonyms()) {
        SCOPED_TRACE(key);
        EXPECT_GE(expansions.size(), 1u);
        EXPECT_LE(expansions.size(), 6u);
    }
    // The order of the endings decides which one is cut: longer requests first.
    EXPECT_EQ(suffixes.front(), "해주세요");
    EXPECT_EQ(suffixes.back(), "에");
}

TEST(QueryLexiconTest, VariantsGiveFormStemsThenSynonyms)
{
    // Cutting repeats: "설정을좀" loses one ending to give "설정을" and another to give "설정", and the
    // synonyms come after all the stems. A token without a known ending or key, such as "état",
    // yields just itself.
    const std::vector<std::pair<std::string, Strings>> cases = {
        {"", {}},
        {"Screenshot", {"screenshot", "스크린샷", "캡처"}},
        {"RECORD", {"record", "녹화", "녹음"}},
        {"스크린샷을", {"스크린샷을", "스크린샷", "screenshot", "capture", "캡처"}},
        {"창을", {"창을", "창", "window", "윈도우"}},  // a one-character stem that is a key
        {"해줘", {"해줘"}},                            // "해" is no key
        {"설정을좀", {"설정을좀", "설정을", "설정", "settings", "config", "preference"}},
        {"찍어줘", {"찍어줘", "찍", "capture", "screenshot", "shot"}},  // "어줘" before "줘"
        {"화면", {"화면", "screen", "display"}},
        {"e\u0301tat", {"\u00e9tat"}},  // composed before anything else
    };
    for (const auto& [token, expected] : cases) {
        SCOPED_TRACE(token);
        EXPECT_EQ(QueryLexicon::variants(token), expected);
    }
}

TEST(QueryLexiconTest, DropsStopwordsUnlessNothingWouldRemain)
{
    // Comparison ignores case, so "The" and "MY" are dropped. When every token is a stopword, as
    // in {"the", "a"}, the list comes back whole, so a query never loses all its words.
    const std::vector<std::pair<Strings, Strings>> cases = {
        {{"뭐", "설정"}, {"설정"}},
        {{"The", "mac"}, {"mac"}},
        {{"the", "a"}, {"the", "a"}},
        {{}, {}},
        {{"MY", "Deploy", "관련"}, {"Deploy"}},  // kept as typed
    };
    for (const auto& [tokens, expected] : cases) {
        SCOPED_TRACE(testing::PrintToString(tokens));
        EXPECT_EQ(QueryLexicon::dropStopwords(tokens), expected);
    }
}
