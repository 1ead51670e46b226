/*
 * Compiles a pattern with ICU's C++ classes and returns the groups of its first match as UTF-8.
 * The constructor compiles once, and each search makes its own matcher, so the position and state
 * of a search never live in the shared pattern. Pattern errors throw RegexError, while a search
 * that fails simply gives nothing.
 */
#include "PlatformKit/Regex.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <climits>

using namespace PlatformKit;

struct Regex::Compiled {
    std::unique_ptr<icu::RegexPattern> pattern;
};

Regex::Regex(std::string_view pattern) : m_compiled(std::make_unique<Compiled>())
{
    // ICU takes lengths as int32_t, so a longer pattern would be cut or turn negative in the cast
    // below.
    if (pattern.size() > static_cast<std::size_t>(INT32_MAX)) {
        throw RegexError("pattern too long");
    }
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    const icu::UnicodeString source =
        icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size())));
    m_compiled->pattern.reset(icu::RegexPattern::compile(source, 0, parseError, status));
    if (U_FAILURE(status) || !m_compiled->pattern) {
        throw RegexError(std::string("invalid regular expression: ") + u_errorName(status));
    }
}

Regex::~Regex() = default;

// Index 0 is the whole match, followed by the groups in order. The pattern a(b)?(c) on "ac" gives
// "ac", nothing, "c".
std::optional<std::vector<std::optional<std::string>>> Regex::firstMatch(std::string_view text) const
{
    if (text.size() > static_cast<std::size_t>(INT32_MAX)) {
        return std::nullopt;
    }
    // The matcher refers to this string without copying it, so it has to be a named variable that
    // outlives the matcher.
    const icu::UnicodeString subject =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::RegexMatcher> matcher(m_compiled->pattern->matcher(subject, status));
    if (U_FAILURE(status) || !matcher || !matcher->find(status) || U_FAILURE(status)) {
        return std::nullopt;
    }
    std::vector<std::optional<std::string>> groups;
    for (int32_t group = 0; group <= matcher->groupCount(); ++group) {
        const int32_t start = matcher->start(group, status);
        if (U_FAILURE(status)) {
            return std::nullopt;
        }
        // A start of -1 marks a group that took no part in the match, which is kept apart from one
        // that matched an empty string.
        if (start < 0) {
            groups.emplace_back(std::nullopt);
            continue;
        }
        std::string utf8;
        matcher->group(group, status).toUTF8String(utf8);
        if (U_FAILURE(status)) {
            return std::nullopt;
        }
        groups.emplace_back(std::move(utf8));
    }
    return groups;
}

// Nothing stands for an invalid pattern, no match, a pattern without groups, and a first group
// that took no part. The pattern is compiled anew on each call.
std::optional<std::string> PlatformKit::firstCaptureGroup(std::string_view pattern, std::string_view text)
{
    try {
        const auto match = Regex(pattern).firstMatch(text);
        if (!match || match->size() < 2) {
            return std::nullopt;
        }
        return (*match)[1];
    } catch (const RegexError&) {
        return std::nullopt;
    }
}
