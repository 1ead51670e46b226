#pragma once

#include <string_view>

/// The tool's two streams: results on standard output, one line per print; failures as
/// single lines on standard error.
namespace DorvaleCLI::Output {

/// The text and a line break on standard output.
void printLine(std::string_view text);

/// "error: " + the text + a line break, as one write on standard error (after what
/// standard output holds so far has been written).
void printError(std::string_view text);

/// Any other line on standard error, as one write.
void writeErrorLine(std::string_view line);

/// Writes what standard output holds so far; before a child shares the streams.
void flush();

}  // namespace DorvaleCLI::Output
