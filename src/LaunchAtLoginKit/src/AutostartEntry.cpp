/*
 * Converts between a program path and the text of an XDG autostart entry. Writing quotes the path
 * as one Exec argument and then applies the string escapes. Reading undoes the two layers in the
 * opposite order, so a path that was rendered comes back byte for byte and can be compared with
 * the running program's path. The functions keep no state and touch no files.
 */
#include "AutostartEntry.h"

#include "LaunchAtLoginKit/LoginItemRegistering.h"

#include <vector>

using namespace LaunchAtLoginKit;

static constexpr std::string_view groupHeader = "[Desktop Entry]";

// The escapes of a desktop entry's string values.
static std::string escapeValue(std::string_view text)
{
    std::string escaped;
    for (const char c : text) {
        switch (c) {
        case '\\': escaped += "\\\\"; break;
        case '\n': escaped += "\\n"; break;
        case '\t': escaped += "\\t"; break;
        case '\r': escaped += "\\r"; break;
        default: escaped += c;
        }
    }
    // Only a leading space needs the escape, because the reader trims blanks around a value; inner
    // spaces survive as they are.
    if (!escaped.empty() && escaped.front() == ' ') {
        escaped.replace(0, 1, "\\s");
    }
    return escaped;
}

static std::string unescapeValue(std::string_view text)
{
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A lone backslash at the very end has nothing to escape and is kept.
        if (text[i] != '\\' || i + 1 == text.size()) {
            plain += text[i];
            continue;
        }
        const char next = text[++i];
        switch (next) {
        case '\\': plain += '\\'; break;
        case 's': plain += ' '; break;
        case 'n': plain += '\n'; break;
        case 't': plain += '\t'; break;
        case 'r': plain += '\r'; break;
        default:
            // Not a string escape: it belongs to the Exec quoting, one layer down.
            plain += '\\';
            plain += next;
        }
    }
    return plain;
}

// One Exec argument in double quotes. Quoting comes first, the string escapes after it,
// so a literal backslash ends up as four.
static std::string quoteExecArgument(const std::string& argument)
{
    std::string quoted = "\"";
    for (const char c : argument) {
        // These four characters stay special inside double quotes. For /opt/a$b the quoted form
        // holds \$, which escapeValue then turns into \\$ in the file.
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            quoted += '\\';
        }
        if (c == '%') {
            quoted += '%';  // "%%" is a literal percent sign, not a field code
        }
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

// Expects a value whose string escapes are already undone. A quoted argument ends at the next
// unescaped quote, an unquoted one at the first blank. Empty input gives an empty string.
static std::string firstExecArgument(std::string_view exec)
{
    std::string argument;
    std::size_t i = 0;
    while (i < exec.size() && (exec[i] == ' ' || exec[i] == '\t')) {
        ++i;
    }
    if (i < exec.size() && exec[i] == '"') {
        for (++i; i < exec.size() && exec[i] != '"'; ++i) {
            // Skipping the backslash takes the next character literally, so \" does not end the
            // argument.
            if (exec[i] == '\\' && i + 1 < exec.size()) {
                ++i;
            }
            argument += exec[i];
        }
    } else {
        for (; i < exec.size() && exec[i] != ' ' && exec[i] != '\t'; ++i) {
            argument += exec[i];
        }
    }
    // Collapses "%%" to one percent sign after the quoting is gone: /a%%b gives /a%b. A single
    // percent sign is kept.
    std::string plain;
    for (std::size_t j = 0; j < argument.size(); ++j) {
        plain += argument[j];
        if (argument[j] == '%' && j + 1 < argument.size() && argument[j + 1] == '%') {
            ++j;
        }
    }
    return plain;
}

static std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    // Lines are split at '\n' alone, so the '\r' of a CRLF file is removed here.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

std::string AutostartEntry::render(const std::string& programPath, std::string_view displayName)
{
    if (programPath.empty() || programPath.front() != '/') {
        throw LoginItemError("The login item needs the application's absolute path, not \"" + programPath + "\".");
    }
    for (const char c : programPath) {
        // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative there
        // and count as control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            throw LoginItemError("The application's path holds a control character and cannot be started at login.");
        }
    }
    std::string text(groupHeader);
    text += "\nType=Application\nName=";
    text += escapeValue(displayName);
    text += "\nExec=";
    text += escapeValue(quoteExecArgument(programPath));
    text += "\nX-GNOME-Autostart-enabled=true\n";
    return text;
}

// Scans line by line without throwing. When a key is repeated the last one wins, and a key that is
// absent leaves the default of Summary.
AutostartEntry::Summary AutostartEntry::summarize(std::string_view text)
{
    Summary summary;
    bool inGroup = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        // Without a final newline, the rest is consumed whole, which ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (line.front() == '[') {
            // Any other group header switches reading off, so an Exec in an action group cannot
            // replace the main one.
            inGroup = line == groupHeader;
            continue;
        }
        const std::size_t equals = line.find('=');
        if (!inGroup || equals == std::string_view::npos) {
            continue;
        }
        const std::string_view key = trimmed(line.substr(0, equals));
        const std::string value = unescapeValue(trimmed(line.substr(equals + 1)));
        if (key == "Exec") {
            summary.program = firstExecArgument(value);
        } else if (key == "Hidden") {
            // The two flags fail in opposite directions: only an exact "true" hides the entry, and
            // only an exact "false" disables it.
            summary.hidden = value == "true";
        } else if (key == "X-GNOME-Autostart-enabled") {
            summary.enabled = value != "false";
        }
    }
    return summary;
}
