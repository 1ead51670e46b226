/*
 * Searches UTF-8 text in place with ICU's C interface and reports matches as byte ranges, so no
 * UTF-16 copy is made and no offsets need translating. The constructor compiles the pattern,
 * matches searches with a clone of it, and groupText cuts a range out of the same text. A pattern
 * that does not compile throws RegexError; failures in the other ICU steps go through check and
 * throw UnicodeError.
 */
#include "PlatformKit/RegularExpression.h"

#include "PlatformKit/Unicode.h"

#include <unicode/uregex.h>
#include <unicode/utext.h>

#include <climits>

using namespace PlatformKit;

// If compiling fails, the constructor throws while the handle is still null, which uregex_close
// accepts.
struct RegularExpression::Compiled {
    URegularExpression* regex = nullptr;
    ~Compiled() { uregex_close(regex); }
};

namespace {

struct TextCloser {
    void operator()(UText* text) const { utext_close(text); }
};
struct RegexCloser {
    void operator()(URegularExpression* regex) const { uregex_close(regex); }
};

// ICU functions do nothing when the status already holds a failure, so one check may cover several
// calls in a row. The step only names the place in the message.
void check(UErrorCode status, const char* step)
{
    if (U_FAILURE(status)) {
        throw UnicodeError(std::string("regular expression ") + step + ": " + u_errorName(status));
    }
}

}  // namespace

RegularExpression::RegularExpression(std::string_view pattern)
    : m_compiled(std::make_unique<Compiled>())
{
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    if (pattern.size() > INT_MAX) {
        throw RegexError("pattern too long");
    }
    const std::unique_ptr<UText, TextCloser> source(
        utext_openUTF8(nullptr, pattern.data(), static_cast<int64_t>(pattern.size()), &status));
    check(status, "pattern");
    m_compiled->regex = uregex_openUText(source.get(), 0, &parseError, &status);
    if (U_FAILURE(status)) {
        throw RegexError("cannot compile \"" + std::string(pattern) + "\": " + u_errorName(status) + " at offset " +
                         std::to_string(parseError.offset));
    }
}

RegularExpression::~RegularExpression() = default;

// Returns at most limit matches in text order; a limit of 0 gives an empty list. A failure during
// the search throws and drops the matches already found.
std::vector<RegexMatch> RegularExpression::matches(std::string_view text, std::size_t limit) const
{
    if (text.size() > INT_MAX) {
        throw UnicodeError("text too long for a regular expression");
    }
    UErrorCode status = U_ZERO_ERROR;
    // A clone per search: a compiled expression holds the matcher's state.
    const std::unique_ptr<URegularExpression, RegexCloser> regex(uregex_clone(m_compiled->regex, &status));
    check(status, "clone");
    const std::unique_ptr<UText, TextCloser> input(
        utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status));
    check(status, "input");
    // The bytes are read where they lie, so the caller's text must stay alive and unchanged until
    // the search ends.
    uregex_setUText(regex.get(), input.get(), &status);
    check(status, "input");
    const int32_t groupCount = uregex_groupCount(regex.get(), &status);
    check(status, "groups");

    std::vector<RegexMatch> found;
    // The limit is tested first, so no search is run for a match that would not be kept.
    while (found.size() < limit && uregex_findNext(regex.get(), &status)) {
        check(status, "search");
        RegexMatch match;
        for (int32_t group = 0; group <= groupCount; ++group) {
            // With UTF-8 input the indices are byte offsets into the text.
            const int64_t start = uregex_start64(regex.get(), group, &status);
            const int64_t end = uregex_end64(regex.get(), group, &status);
            check(status, "group");
            if (start < 0) {
                match.groups.emplace_back(std::nullopt);
            } else {
                // For b(c) in "abc", group 0 has offset 1 and length 2, group 1 offset 2 and
                // length 1.
                match.groups.emplace_back(
                    TextRange{static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)});
            }
        }
        found.push_back(std::move(match));
    }
    // The loop also ends when uregex_findNext fails, as it then returns false just as it does
    // after the last match; only the status tells the two apart.
    check(status, "search");
    return found;
}

// The text must be the one that was searched, since the match holds offsets only; an offset beyond
// a shorter text makes substr throw. A missing group gives an empty string, so a caller who must
// tell it from an empty match has to look at match.groups.
std::string RegularExpression::groupText(std::string_view text, const RegexMatch& match, std::size_t group)
{
    if (group >= match.groups.size() || !match.groups[group]) {
        return {};
    }
    return std::string(text.substr(match.groups[group]->offset, match.groups[group]->length));
}

// One match is enough, hence the limit of 1. Group 1 is tested here because groupText would turn
// an unset group into an empty string. Only RegexError becomes nothing; other exceptions reach the
// caller.
std::optional<std::string> PlatformKit::firstCaptureGroup(std::string_view pattern, std::string_view text)
{
    try {
        const RegularExpression regex(pattern);
        const std::vector<RegexMatch> found = regex.matches(text, 1);
        if (found.empty() || found.front().groups.size() < 2 || !found.front().groups[1]) {
            return std::nullopt;
        }
        return RegularExpression::groupText(text, found.front(), 1);
    } catch (const RegexError&) {
        return std::nullopt;
    }
}
