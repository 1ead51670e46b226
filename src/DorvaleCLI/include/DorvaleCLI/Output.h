#pragma once

#include <string>
#include <string_view>
#include <vector>

/// The tool's two streams: results on standard output, one line per print; failures as
/// single lines on standard error. Lines carry texts from the store, the feeds, the disk
/// and the user's arguments, so the characters that would act on the terminal, reorder
/// or hide what it shows are written visibly instead (PlatformKit's visible-control-
/// character rules). A line is one line: a line feed or a tab inside a name, a status, a
/// summary or an error's argument is shown as \u000a or \u0009, never obeyed, so it cannot
/// forge a row of a table. Only a block (a Markdown text, the guide) keeps its lines.
namespace DorvaleCLI::Output {

/// The text as one line, everything in it made visible, and a line break on standard
/// output.
void printLine(std::string_view text);

/// A block of lines (a Markdown text, the guide), its line feeds and tabs kept and
/// everything else made visible, and a line break on standard output.
void printBlock(std::string_view text);

/// The indent and then the fields separated by tabs, each field as one line (its own tabs
/// and line feeds shown visibly), and a line break on standard output.
void printTabSeparated(std::string_view indent, const std::vector<std::string>& fields);

/// The text exactly as it is and a line break on standard output: for output read by
/// programs (JSON, whose own escaping already keeps control characters out).
void printExactLine(std::string_view text);

/// "error: " + the text + a line break, as one write on standard error (after what
/// standard output holds so far has been written), the text as one line.
void printError(std::string_view text);

/// Any other line on standard error, as one write, as one line.
void writeErrorLine(std::string_view line);

/// Writes what standard output holds so far; before a child shares the streams.
void flush();

}  // namespace DorvaleCLI::Output
