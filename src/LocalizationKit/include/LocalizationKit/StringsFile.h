#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

/// Reading of "Localizable.strings" tables: the old-style text property-list form
/// ("key" = "value"; with comments), the XML property-list form, and a lenient
/// quoted-pair scan for files that neither form accepts.
namespace LocalizationKit::StringsFile {

/// Key → localized text.
using Table = std::map<std::string, std::string>;

/// The file's bytes as UTF-8 text: UTF-16 (either byte order) needs its byte-order
/// mark, a UTF-8 byte-order mark is dropped. Absent when the bytes are not valid
/// UTF-8 (or not valid UTF-16 after a UTF-16 mark).
[[nodiscard]] std::optional<std::string> decodeText(std::string_view bytes);

/// The text read as a property list (XML, or the old-style text form with "/* */" and
/// "//" comments, "\"" "\\" "\n" "\t" "\r" "\Uxxxx" and octal escapes, unquoted words,
/// an optional outer "{ }"). Absent when it does not parse, when it is not a map of
/// texts, or when the map is empty.
[[nodiscard]] std::optional<Table> parsePropertyListText(std::string_view text);

/// Every "key" = "value"; pair found anywhere in the text, in order, also inside
/// comments and across lines; a later pair replaces an earlier one with the same key.
/// Keys and values are unescaped with `unescapePairText`.
[[nodiscard]] Table parsePairs(std::string_view text);

/// Backslash escapes of the quoted-pair scan: \n, \t, \r, and any other character
/// stands for itself; a backslash at the very end stays.
[[nodiscard]] std::string unescapePairText(std::string_view text);

/// A table file as the platform's bundle lookup reads it: decodeText, then
/// parsePropertyListText. Absent when missing or unreadable in either step.
[[nodiscard]] std::optional<Table> readTable(const std::string& path);

}  // namespace LocalizationKit::StringsFile
