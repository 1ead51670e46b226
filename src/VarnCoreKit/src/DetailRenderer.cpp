/*
 * Finds asset references in HTML with one shared pattern, either to list their paths or to make
 * them relative. Both uses rely on the pattern's groups: 1 is the quote and 3 the path. If the
 * pattern fails, the list is empty and the HTML comes back unchanged.
 */
#include "VarnCoreKit/DetailRenderer.h"

#include "PlatformKit/RegularExpression.h"

#include <iostream>
#include <optional>
#include <set>

using namespace VarnCoreKit;

namespace {

/// The matches, or absent (after a warning) when the pattern cannot be used.
std::optional<std::vector<PlatformKit::RegexMatch>> references(std::string_view html)
{
    try {
        return PlatformKit::RegularExpression(DetailRenderer::pattern).matches(html);
    } catch (const std::exception& error) {
        std::cerr << "warning: DetailRenderer pattern failed: " << error.what() << '\n';
        return std::nullopt;
    }
}

}  // namespace

std::vector<std::string> DetailRenderer::extractAssetPaths(std::string_view html)
{
    std::vector<std::string> paths;
    std::set<std::string> seen;
    for (const PlatformKit::RegexMatch& match : references(html).value_or(std::vector<PlatformKit::RegexMatch>{})) {
        std::string path = PlatformKit::RegularExpression::groupText(html, match, 3);
        // The set detects repeats while the vector keeps the order of first appearance.
        if (seen.insert(path).second) {
            paths.push_back(std::move(path));
        }
    }
    return paths;
}

std::string DetailRenderer::rewrite(std::string_view html)
{
    const std::optional<std::vector<PlatformKit::RegexMatch>> found = references(html);
    if (!found) {
        return std::string(html);
    }
    std::string result;
    std::size_t copied = 0;
    for (const PlatformKit::RegexMatch& match : *found) {
        const PlatformKit::TextRange whole = *match.groups[0];
        const std::string quote = PlatformKit::RegularExpression::groupText(html, match, 1);
        // Copies the untouched text since the previous match. After a match at offset 10 with
        // length 20, copying resumes at 30.
        result.append(html.substr(copied, whole.offset - copied));
        // Only groups 1 and 3 are put back, so anything else the pattern matched is dropped.
        result += quote + "./" + PlatformKit::RegularExpression::groupText(html, match, 3) + quote;
        copied = whole.offset + whole.length;
    }
    result.append(html.substr(copied));
    return result;
}
