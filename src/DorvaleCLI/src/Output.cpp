/*
 * Carries the program's text to standard output and standard error. The printing methods make
 * control characters visible first, except printExactLine, which passes its text through
 * unchanged. Standard output goes through std::cout, while error lines are written directly to the
 * descriptor.
 */
#include "DorvaleCLI/Output.h"

#include "PlatformKit/Text.h"

#include <cerrno>
#include <iostream>
#include <string>
#include <unistd.h>

using namespace DorvaleCLI;

void Output::printLine(std::string_view text)
{
    std::cout << PlatformKit::visibleControlCharactersOnOneLine(text) << '\n';
}

void Output::printBlock(std::string_view text)
{
    std::cout << PlatformKit::visibleControlCharacters(text) << '\n';
}

void Output::printTabSeparated(std::string_view indent, const std::vector<std::string>& fields)
{
    std::string line = PlatformKit::visibleControlCharactersOnOneLine(indent);
    for (std::size_t index = 0; index < fields.size(); ++index) {
        if (index > 0) {
            line += '\t';
        }
        // Each field is converted before it is joined, so the separating tabs added here are not
        // converted themselves.
        line += PlatformKit::visibleControlCharactersOnOneLine(fields[index]);
    }
    std::cout << line << '\n';
}

void Output::printExactLine(std::string_view text)
{
    std::cout << text << '\n';
}

void Output::printError(std::string_view text)
{
    writeErrorLine("error: " + std::string(text));
}

void Output::writeErrorLine(std::string_view line)
{
    // Flushed first, so earlier standard output appears before the error when both go to one
    // terminal.
    flush();
    std::string bytes = PlatformKit::visibleControlCharactersOnOneLine(line);
    bytes += '\n';
    std::size_t written = 0;
    // write may take fewer bytes than offered, so the loop goes on from what was accepted. An
    // interrupted call is repeated; another failure silently drops the rest.
    while (written < bytes.size()) {
        const ssize_t count = ::write(STDERR_FILENO, bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return;
        }
        written += static_cast<std::size_t>(count);
    }
}

void Output::flush()
{
    std::cout.flush();
}
