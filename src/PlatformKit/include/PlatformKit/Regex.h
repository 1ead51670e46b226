#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace PlatformKit {

/// The pattern is not a valid regular expression.
class RegexError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The platform's regular expressions (ICU syntax, no options), on UTF-8 text.
class Regex final {
public:
    /// Compiles the pattern; throws RegexError when it does not compile.
    explicit Regex(std::string_view pattern);
    ~Regex();
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;

    /// The groups of the first match anywhere in the text: element 0 the whole match,
    /// then each capture group (absent when it took no part). Absent when nothing matches.
    [[nodiscard]] std::optional<std::vector<std::optional<std::string>>> firstMatch(std::string_view text) const;

private:
    struct Compiled;
    std::unique_ptr<Compiled> m_compiled;
};

/// Capture group 1 of the pattern's first match in the text; absent when nothing matches,
/// the group took no part, or the pattern does not compile.
[[nodiscard]] std::optional<std::string> firstCaptureGroup(std::string_view pattern, std::string_view text);

}  // namespace PlatformKit
