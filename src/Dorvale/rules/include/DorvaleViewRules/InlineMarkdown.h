#pragma once

#include <string>
#include <string_view>
#include <vector>

/// Product authors' Markdown shown inline only, as rich text that a Qt Text in rich-text
/// mode shows safely: the input is escaped throughout and the output holds only our own
/// tags (<b>, <i>, <s>, <code>, <a href>, <br>) and entities.
///
/// Emphasis (* and _), strong emphasis (** and __), strikethrough (~~), code spans and
/// backslash escapes are styled. Block syntax is not: heading markers, list markers and
/// quote markers stay as written. Line breaks and runs of spaces are kept. A link
/// ([text](url) or <url>) stays a link only for http, https and mailto; any other
/// scheme, or none, shows its text as plain text.
namespace DorvaleViewRules::InlineMarkdown {

struct Rendered {
    std::string richText{};
    std::vector<std::string> links{};  ///< the targets kept as links, in order

    bool operator==(const Rendered&) const = default;
};

/// Never fails; text that is not Markdown comes out as itself, escaped.
[[nodiscard]] Rendered render(std::string_view markdown);

/// An author's Markdown as a view renders and copies it: CR LF line ends read as line
/// feeds, then every hidden, reordering or control character written visibly by the
/// block rule (PlatformKit::visibleControlCharacters). The markers are plain characters
/// to render(), so the emphasis, code and links around them still render.
[[nodiscard]] std::string visibleSource(std::string_view markdown);

/// Whether a link target may be opened: its scheme is http, https or mailto (any case).
/// The view asks again before it hands a clicked link to the workspace.
[[nodiscard]] bool isOpenableLink(std::string_view url);

}  // namespace DorvaleViewRules::InlineMarkdown
