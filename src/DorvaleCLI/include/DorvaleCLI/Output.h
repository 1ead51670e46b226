#pragma once

#include <string_view>

/// The tool's two streams: results on standard output, one line per print; failures as
/// single lines on standard error. Lines carry texts from the store, the feeds, the disk
/// and the user's arguments, so every control character in them but tab and line feed is
/// shown visibly (PlatformKit::visibleControlCharacters) instead of reaching the terminal.
namespace DorvaleCLI::Output {

/// The text, its control characters made visible, and a line break on standard output.
void printLine(std::string_view text);

/// The text exactly as it is and a line break on standard output: for output read by
/// programs (JSON, whose own escaping already keeps control characters out).
void printExactLine(std::string_view text);

/// "error: " + the text + a line break, as one write on standard error (after what
/// standard output holds so far has been written).
void printError(std::string_view text);

/// Any other line on standard error, as one write, its control characters made visible.
void writeErrorLine(std::string_view line);

/// Writes what standard output holds so far; before a child shares the streams.
void flush();

}  // namespace DorvaleCLI::Output
