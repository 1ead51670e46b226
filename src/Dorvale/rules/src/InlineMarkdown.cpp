#include "DorvaleViewRules/InlineMarkdown.h"

#include "PlatformKit/Text.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <vector>

using namespace DorvaleViewRules;

namespace {

// Deeper nesting is shown as written, so hostile input cannot recurse without bound.
constexpr int maxDepth = 16;

bool isAsciiPunctuation(char c)
{
    return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') || (c >= '{' && c <= '~');
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isWordCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           static_cast<unsigned char>(c) >= 0x80;
}

constexpr std::size_t none = std::string_view::npos;

/// What the searches of one text have already learnt about it, so that every opener
/// without a closer does not scan to the text's end again: a search for a closer that
/// failed from one position fails from every later one, and brackets and parentheses
/// are matched in one pass. This keeps a long or hostile text linear.
class Scans {
public:
    explicit Scans(std::string_view text) : m_text(text) { m_emphasisFailedFrom.fill(none); }

    /// Emphasis kinds: *, **, _, __, ~~.
    [[nodiscard]] static std::size_t emphasisKind(char c, bool doubled)
    {
        return c == '~' ? 4 : (c == '*' ? 0 : 2) + (doubled ? 1 : 0);
    }
    [[nodiscard]] bool emphasisFails(std::size_t kind, std::size_t from) const
    {
        return m_emphasisFailedFrom[kind] != none && from >= m_emphasisFailedFrom[kind];
    }
    void emphasisFailed(std::size_t kind, std::size_t from)
    {
        m_emphasisFailedFrom[kind] = std::min(m_emphasisFailedFrom[kind], from);
    }
    [[nodiscard]] bool fenceFails(std::size_t run, std::size_t from) const
    {
        const auto failed = m_fenceFailedFrom.find(run);
        return failed != m_fenceFailedFrom.end() && from >= failed->second;
    }
    void fenceFailed(std::size_t run, std::size_t from)
    {
        const auto [entry, added] = m_fenceFailedFrom.emplace(run, from);
        if (!added) {
            entry->second = std::min(entry->second, from);
        }
    }

    /// The "]" that closes the "[" at `open` (escapes skipped), or none.
    [[nodiscard]] std::size_t closingBracket(std::size_t open)
    {
        if (!m_brackets) {
            matchBrackets();
        }
        const std::size_t match = (*m_brackets)[open];
        return match == unknown ? scanClosingBracket(open) : match;
    }

    /// The ")" that ends an address starting at `from` (nested pairs balanced), or none.
    [[nodiscard]] std::size_t closingParenthesis(std::size_t from)
    {
        if (!m_parentheses) {
            matchParentheses();
        }
        return (*m_parentheses)[from];
    }

private:
    static constexpr std::size_t unknown = none - 1;

    // The pass reads escapes from the text's start; a "[" it took as escaped is left to a
    // direct scan, which reads them from that "[" on.
    void matchBrackets()
    {
        m_brackets.emplace(m_text.size(), unknown);
        std::vector<std::size_t> open;
        for (std::size_t j = 0; j < m_text.size(); ++j) {
            if (m_text[j] == '\\') {
                ++j;
            } else if (m_text[j] == '[') {
                (*m_brackets)[j] = none;
                open.push_back(j);
            } else if (m_text[j] == ']' && !open.empty()) {
                (*m_brackets)[open.back()] = j;
                open.pop_back();
            }
        }
    }

    [[nodiscard]] std::size_t scanClosingBracket(std::size_t open) const
    {
        int nesting = 0;
        for (std::size_t j = open; j < m_text.size(); ++j) {
            if (m_text[j] == '\\') {
                ++j;
            } else if (m_text[j] == '[') {
                ++nesting;
            } else if (m_text[j] == ']' && --nesting == 0) {
                return j;
            }
        }
        return none;
    }

    // From `from`, the address ends at the first ")" where the count of "(" minus ")"
    // since `from` drops below zero: the first later point where the running balance of
    // the whole text falls one below its value at `from`. Found right to left in one pass.
    void matchParentheses()
    {
        const std::size_t size = m_text.size();
        std::vector<long> balance(size + 1, 0);
        for (std::size_t j = 0; j < size; ++j) {
            balance[j + 1] = balance[j] + (m_text[j] == '(' ? 1 : (m_text[j] == ')' ? -1 : 0));
        }
        // Balances lie within [-size, size]; index by value + size.
        std::vector<std::size_t> nextAt(2 * size + 2, none);
        m_parentheses.emplace(size + 1, none);
        for (std::size_t j = size; j-- > 0;) {
            if (m_text[j] == ')') {
                nextAt[static_cast<std::size_t>(balance[j + 1] + static_cast<long>(size))] = j;
            }
            const long below = balance[j] - 1 + static_cast<long>(size);
            (*m_parentheses)[j] = below >= 0 ? nextAt[static_cast<std::size_t>(below)] : none;
        }
    }

    std::string_view m_text;
    std::array<std::size_t, 5> m_emphasisFailedFrom{};
    std::map<std::size_t, std::size_t> m_fenceFailedFrom;
    std::optional<std::vector<std::size_t>> m_brackets;
    std::optional<std::vector<std::size_t>> m_parentheses;
};

class Renderer {
public:
    explicit Renderer(InlineMarkdown::Rendered& out) : m_out(out) {}

    void run(std::string_view text, int depth)
    {
        Scans scans(text);
        std::size_t i = 0;
        while (i < text.size()) {
            const std::size_t consumed = styled(text, scans, i, depth);
            if (consumed > 0) {
                i += consumed;
                continue;
            }
            const char c = text[i];
            if (c == '\\' && i + 1 < text.size() && isAsciiPunctuation(text[i + 1])) {
                literal(text[i + 1], false);
                i += 2;
                continue;
            }
            literal(c, i > 0 && text[i - 1] == ' ');
            ++i;
        }
    }

private:
    // Escapes every character HTML gives a meaning, keeps line breaks and runs of spaces.
    void literal(char c, bool afterSpace)
    {
        std::string& html = m_out.richText;
        switch (c) {
        case '&':
            html += "&amp;";
            break;
        case '<':
            html += "&lt;";
            break;
        case '>':
            html += "&gt;";
            break;
        case '"':
            html += "&quot;";
            break;
        case '\'':
            html += "&#39;";
            break;
        case '\n':
            html += "<br>";
            break;
        case '\r':
            break;
        case '\t':
            html += "&nbsp;&nbsp;&nbsp;&nbsp;";
            break;
        case ' ':
            html += afterSpace || html.empty() || html.ends_with("<br>") ? "&nbsp;" : " ";
            break;
        default:
            html += c;
        }
    }

    void literalText(std::string_view text)
    {
        for (std::size_t i = 0; i < text.size(); ++i) {
            literal(text[i], i > 0 && text[i - 1] == ' ');
        }
    }

    // The length consumed by a construct starting at `i`, or 0 when none starts there.
    std::size_t styled(std::string_view text, Scans& scans, std::size_t i, int depth)
    {
        if (depth >= maxDepth) {
            return 0;
        }
        const char c = text[i];
        if (c == '`') {
            return codeSpan(text, scans, i);
        }
        if (c == '[') {
            return link(text, scans, i, depth);
        }
        if (c == '<') {
            return autolink(text, i);
        }
        if (c == '*' || c == '_' || c == '~') {
            return emphasis(text, scans, i, depth);
        }
        return 0;
    }

    std::size_t codeSpan(std::string_view text, Scans& scans, std::size_t i)
    {
        std::size_t run = 0;
        while (i + run < text.size() && text[i + run] == '`') {
            ++run;
        }
        const std::string_view fence = text.substr(i, run);
        std::size_t close = none;
        if (!scans.fenceFails(run, i + run)) {
            close = text.find(fence, i + run);
            while (close != std::string_view::npos && close + run < text.size() && text[close + run] == '`') {
                close = text.find(fence, close + run + 1);
            }
        }
        if (close == std::string_view::npos) {
            scans.fenceFailed(run, i + run);
            literalText(fence);
            return run;
        }
        m_out.richText += "<code>";
        literalText(text.substr(i + run, close - i - run));
        m_out.richText += "</code>";
        return close + run - i;
    }

    std::size_t emphasis(std::string_view text, Scans& scans, std::size_t i, int depth)
    {
        const char c = text[i];
        const bool doubled = i + 1 < text.size() && text[i + 1] == c;
        if (c == '~' && !doubled) {
            return 0;
        }
        const std::size_t width = doubled ? 2 : 1;
        const std::string_view delimiter = text.substr(i, width);
        const std::size_t start = i + width;
        // An opener is followed by a non-space; "_" inside a word is a plain character.
        if (start >= text.size() || isSpace(text[start]) || (c == '_' && i > 0 && isWordCharacter(text[i - 1]))) {
            return 0;
        }
        const std::size_t kind = Scans::emphasisKind(c, doubled);
        if (scans.emphasisFails(kind, start)) {
            return 0;
        }
        for (std::size_t close = text.find(delimiter, start + 1); close != std::string_view::npos;
             close = text.find(delimiter, close + 1)) {
            const bool closes = !isSpace(text[close - 1]) &&
                                !(c == '_' && close + width < text.size() && isWordCharacter(text[close + width])) &&
                                !(width == 1 && close + 1 < text.size() && text[close + 1] == c);
            if (!closes) {
                continue;
            }
            // In "***x***" the strong closer is the run's last two, leaving "*x*" inside.
            while (width == 2 && close + width < text.size() && text[close + width] == c) {
                ++close;
            }
            const char* tag = c == '~' ? "s" : (doubled ? "b" : "i");
            m_out.richText += std::string("<") + tag + ">";
            run(text.substr(start, close - start), depth + 1);
            m_out.richText += std::string("</") + tag + ">";
            return close + width - i;
        }
        // Which closers count depends only on where they stand, so none follows later either.
        scans.emphasisFailed(kind, start);
        return 0;
    }

    std::size_t link(std::string_view text, Scans& scans, std::size_t i, int depth)
    {
        const std::size_t close = scans.closingBracket(i);
        if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != '(') {
            return 0;
        }
        // The address may hold balanced parentheses, as in "alert(1)".
        const std::size_t end = scans.closingParenthesis(close + 2);
        if (end == std::string_view::npos) {
            return 0;
        }
        std::string_view target = text.substr(close + 2, end - close - 2);
        // A title after the address ([text](url "title")) is dropped.
        target = target.substr(0, target.find_first_of(" \t\n"));
        const std::string_view label = text.substr(i + 1, close - i - 1);
        if (InlineMarkdown::isOpenableLink(target)) {
            m_out.richText += "<a href=\"";
            literalText(target);
            m_out.richText += "\">";
            run(label, depth + 1);
            m_out.richText += "</a>";
            m_out.links.emplace_back(target);
        } else {
            run(label, depth + 1);
        }
        return end + 1 - i;
    }

    std::size_t autolink(std::string_view text, std::size_t i)
    {
        const std::size_t end = text.find_first_of("> \t\n<", i + 1);
        if (end == std::string_view::npos || text[end] != '>') {
            return 0;
        }
        const std::string_view target = text.substr(i + 1, end - i - 1);
        if (!InlineMarkdown::isOpenableLink(target)) {
            return 0;  // shown as written, escaped
        }
        m_out.richText += "<a href=\"";
        literalText(target);
        m_out.richText += "\">";
        literalText(target);
        m_out.richText += "</a>";
        m_out.links.emplace_back(target);
        return end + 1 - i;
    }

    InlineMarkdown::Rendered& m_out;
};

}  // namespace

InlineMarkdown::Rendered InlineMarkdown::render(std::string_view markdown)
{
    Rendered rendered;
    rendered.richText.reserve(markdown.size() + markdown.size() / 8);
    Renderer(rendered).run(markdown, 0);
    return rendered;
}

std::string InlineMarkdown::visibleSource(std::string_view markdown)
{
    // A CR before a line feed only ends the line, as the renderer reads it; any other
    // carriage return is a control character like the rest.
    std::string lines;
    lines.reserve(markdown.size());
    for (std::size_t i = 0; i < markdown.size(); ++i) {
        if (!(markdown[i] == '\r' && i + 1 < markdown.size() && markdown[i + 1] == '\n')) {
            lines += markdown[i];
        }
    }
    return PlatformKit::visibleControlCharacters(lines);
}

bool InlineMarkdown::isOpenableLink(std::string_view url)
{
    const std::size_t colon = url.find(':');
    if (colon == std::string_view::npos) {
        return false;
    }
    const std::string scheme = PlatformKit::asciiLowercased(url.substr(0, colon));
    if (scheme == "mailto") {
        return colon + 1 < url.size();
    }
    return (scheme == "http" || scheme == "https") && url.substr(colon + 1).starts_with("//") && url.size() > colon + 3;
}
