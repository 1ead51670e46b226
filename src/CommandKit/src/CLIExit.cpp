/*
 * Classifies a command's outcome in two independent ways: by comparing its exit code, and by
 * searching its text for known connection and login failures.
 */
#include "CommandKit/CLIExit.h"

#include "PlatformKit/Text.h"

#include <algorithm>
#include <array>
#include <string>

using namespace CommandKit;

bool CLIExit::isFinding(std::int32_t exitCode)
{
    return exitCode != ok && exitCode != usage && exitCode != unavailable;
}

bool CLIExit::looksUnavailable(std::string_view text)
{
    static constexpr std::array<std::string_view, 10> phrases{
        "connection refused",
        "network is unreachable",
        "no such host",
        "i/o timeout",
        "host unreachable",
        "did you specify the right host or port",
        "no credentials",
        "no api key",
        "not logged in",
        // No closing parenthesis: ssh lists further methods inside the same parentheses.
        "permission denied (publickey",
    };
    // Only the text is lowercased, so a phrase stored with a capital would never match. "Error:
    // Connection Refused" matches "connection refused" anywhere in the text.
    const std::string lowered = PlatformKit::asciiLowercased(text);
    return std::any_of(phrases.begin(), phrases.end(),
                       [&](std::string_view phrase) { return lowered.find(phrase) != std::string::npos; });
}
