#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace PlatformKit {

/// A pattern that ICU cannot compile; what() names the pattern and ICU's reason.
class RegexError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// A part of the searched text, as UTF-8 byte offsets into it.
struct TextRange {
    std::size_t offset = 0;
    std::size_t length = 0;
    bool operator==(const TextRange&) const = default;
};

/// One match: the whole match first, then each capture group (absent when it took no part).
struct RegexMatch {
    std::vector<std::optional<TextRange>> groups{};
    bool operator==(const RegexMatch&) const = default;
};

/// An ICU regular expression over UTF-8 text, without options (case-sensitive). Matching
/// works on the text's own bytes, so ranges cut the original text exactly; an ill-formed
/// byte sequence matches as U+FFFD. Safe to use from several threads at once.
class RegularExpression final {
public:
    /// Throws RegexError.
    explicit RegularExpression(std::string_view pattern);
    ~RegularExpression();
    RegularExpression(const RegularExpression&) = delete;
    RegularExpression& operator=(const RegularExpression&) = delete;

    /// All non-overlapping matches, left to right (at most `limit` of them). Throws
    /// UnicodeError when ICU fails (a text of 2 GiB or more).
    [[nodiscard]] std::vector<RegexMatch> matches(std::string_view text,
                                                  std::size_t limit = static_cast<std::size_t>(-1)) const;

    /// The text of a group of a match; empty when the group took no part.
    [[nodiscard]] static std::string groupText(std::string_view text, const RegexMatch& match, std::size_t group);

private:
    struct Compiled;
    std::unique_ptr<Compiled> m_compiled;
};

/// Capture group 1 of the pattern's first match in the text; absent when nothing matches,
/// the group took no part, or the pattern does not compile.
[[nodiscard]] std::optional<std::string> firstCaptureGroup(std::string_view pattern, std::string_view text);

}  // namespace PlatformKit
