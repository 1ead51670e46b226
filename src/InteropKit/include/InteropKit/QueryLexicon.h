#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

/// The forms under which a Korean or English query word may appear in a tool's manifest:
/// its normal form (NFC, then lower case), the word without common Korean endings, and
/// fixed Korean-English synonyms. Constant tables, pure functions, no failures.
namespace InteropKit::QueryLexicon {

/// The 42 filler words (normal form) that a query drops.
[[nodiscard]] const std::set<std::string>& stopwords();

/// The tokens whose normal form is no stopword, unchanged and in order; the whole input
/// when that would leave nothing.
[[nodiscard]] std::vector<std::string> dropStopwords(const std::vector<std::string>& tokens);

/// The token's normal form, then its new stems, then the new synonyms of the form and
/// its stems, without repeats; empty for an empty token.
[[nodiscard]] std::vector<std::string> variants(std::string_view token);

/// Steps of `variants`, open for tests only.
namespace detail {
/// The 91 synonym entries, each list in its significant order.
[[nodiscard]] const std::map<std::string, std::vector<std::string>>& synonyms();
/// The 33 Korean endings in scanning order.
[[nodiscard]] const std::vector<std::string>& suffixes();
/// Up to two stems of a normal-form word, each with one ending cut off.
[[nodiscard]] std::vector<std::string> strippedStems(const std::string& word);
/// NFC followed by the locale-independent lower-case mapping.
[[nodiscard]] std::string normalForm(std::string_view text);
}  // namespace detail

}  // namespace InteropKit::QueryLexicon
