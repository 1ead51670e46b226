#pragma once

#include <cstdint>
#include <string_view>

/// Exit-code conventions of the command-line tools and two tests that sort the outcome
/// of a tool that was run.
namespace CommandKit::CLIExit {

inline constexpr std::int32_t ok = 0;           ///< success, nothing found
inline constexpr std::int32_t finding = 1;      ///< ran and found something to report
inline constexpr std::int32_t usage = 64;       ///< EX_USAGE: the command line was wrong
inline constexpr std::int32_t unavailable = 69; ///< EX_UNAVAILABLE: a needed service is down

/// True for every code other than ok, usage and unavailable.
[[nodiscard]] bool isFinding(std::int32_t exitCode);

/// True when the text (a tool's output) reads like a network, host or sign-in outage
/// rather than a real finding. Letter case is ignored.
[[nodiscard]] bool looksUnavailable(std::string_view text);

}  // namespace CommandKit::CLIExit
