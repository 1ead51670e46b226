/*
 * Turns a product's HTML detail text into plain text in a fixed series of passes over one string.
 * Line-ending tags become newlines first, list items get a bullet, leftover tags are erased, and
 * then entities are decoded. The final pass trims the lines and drops blank ones. The order
 * matters, since each pass relies on what the earlier ones have already removed.
 */
#include "DorvaleCore/SoftwareProductDetail.h"


#include <algorithm>
#include <array>
#include <string_view>

using namespace DorvaleCore;

namespace {

char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

/// Replaces every occurrence of `needle` (ASCII letters in any case).
std::string replacingIgnoringCase(const std::string& text, std::string_view needle, std::string_view replacement)
{
    // The needle must not be empty: an empty one would match at every position without advancing
    // the index, and the loop would never end.
    std::string result;
    std::size_t i = 0;
    while (i < text.size()) {
        bool matches = i + needle.size() <= text.size();
        for (std::size_t k = 0; matches && k < needle.size(); ++k) {
            matches = lowerAscii(text[i + k]) == lowerAscii(needle[k]);
        }
        if (matches) {
            result += replacement;
            i += needle.size();
        } else {
            result += text[i++];
        }
    }
    return result;
}

std::string replacingExactly(const std::string& text, std::string_view needle, std::string_view replacement)
{
    std::string result;
    std::size_t start = 0;
    for (std::size_t found = text.find(needle); found != std::string::npos; found = text.find(needle, start)) {
        result.append(text, start, found - start);
        result += replacement;
        // Resuming after the match means replaced text is not scanned again within one call, so
        // "&amp;amp;" yields "&amp;".
        start = found + needle.size();
    }
    result.append(text, start);
    return result;
}

/// The first match of "<[^>]+>": a "<", at least one character other than ">", then ">".
std::optional<std::pair<std::size_t, std::size_t>> firstTag(const std::string& text)
{
    for (std::size_t open = text.find('<'); open != std::string::npos; open = text.find('<', open + 1)) {
        if (open + 1 < text.size() && text[open + 1] != '>') {
            const std::size_t close = text.find('>', open + 1);
            // With no ">" after this "<", no later "<" can have one either, so the search can
            // stop.
            if (close == std::string::npos) {
                return std::nullopt;
            }
            return std::make_pair(open, close + 1 - open);
        }
    }
    return std::nullopt;
}

std::string trimSpacesAndTabs(std::string_view line)
{
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return std::string(line.substr(first, line.find_last_not_of(" \t") + 1 - first));
}

}  // namespace

std::optional<std::string> SoftwareProductDetail::detailPlainText() const
{
    if (!copy.detailHtml || copy.detailHtml->empty()) {
        return std::nullopt;
    }
    std::string text = *copy.detailHtml;
    for (const std::string_view tag : {"</p>", "</h1>", "</h2>", "</h3>", "</li>", "</pre>", "<br>", "<br/>", "<br />"}) {
        text = replacingIgnoringCase(text, tag, "\n");
    }
    // This has to run before the tag removal below, which would erase the "<li>" marks. An item
    // tag with attributes does not match and is erased without a bullet.
    text = replacingIgnoringCase(text, "<li>", "\u00B7 ");
    while (const auto tag = firstTag(text)) {
        text.erase(tag->first, tag->second);
    }
    // Decoding follows tag removal so that an escaped "&lt;b&gt;" survives as the visible text
    // "<b>". The ampersand comes last so that "&amp;lt;" ends as "&lt;" and is not decoded twice.
    constexpr std::array<std::pair<std::string_view, std::string_view>, 6> entities{{
        {"&lt;", "<"}, {"&gt;", ">"}, {"&nbsp;", " "}, {"&#39;", "'"}, {"&quot;", "\""}, {"&amp;", "&"},
    }};
    for (const auto& [entity, character] : entities) {
        text = replacingExactly(text, entity, character);
    }
    std::string result;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = trimSpacesAndTabs(std::string_view(text).substr(start, end - start));
        if (!line.empty()) {
            result += (result.empty() ? "" : "\n") + line;
        }
        start = end + 1;
    }
    if (result.empty()) {
        return std::nullopt;
    }
    return result;
}
