#pragma once

#include "CommandKit/CommandResult.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>

/// One command line run through the user's login shell (/bin/zsh -lc) with the host's
/// standard tool folders first on PATH, the null device as standard input and the rest
/// of the environment cleaned (ToolchainEnvironment).
///
/// Time-outs are seconds; absent means none. A negative or NaN one acts as 0, an infinite
/// one or one of 2^64 nanoseconds or more as none.
namespace CommandKit::ShellCommand {

/// Runs the command and blocks until it has ended, capturing both streams apart
/// (invalid UTF-8 repaired). `cwd` is the child's folder (absent: ours). At the time-out
/// the shell is killed (SIGKILL, exit code 9); processes it left in the background are
/// not, and the call returns at most about 0.4 s after the shell has ended even when they
/// hold its pipes. A launch failure (missing folder or shell) is exit code 127 with the
/// error's text in `stderr`.
[[nodiscard]] CommandResult run(const std::string& command,
                                const std::optional<std::string>& cwd = std::nullopt,
                                std::optional<double> timeout = std::nullopt);

/// The file names of the running programs through run(): the kernel's short names
/// ("ps -A -o comm=", cut to 15 characters) together with the names of the programs'
/// first arguments ("ps -A -ww -o args="), so that a program with a longer name is found
/// under its full name. Empty when both fail.
[[nodiscard]] std::set<std::string> runningBinaries();

/// The file names in a process list of one program per line: lines trimmed of blanks,
/// empty ones skipped, each reduced to its last path component.
[[nodiscard]] std::set<std::string> binaryNames(std::string_view processList);

/// The file names in a process list of one command line per line: of each line the first
/// blank-separated word, reduced to its last path component. Kernel threads, shown in
/// square brackets, have no program file and are skipped.
[[nodiscard]] std::set<std::string> firstArgumentNames(std::string_view argumentList);

/// Runs the command with standard output and error merged into one pipe and hands the
/// text to `onOutput` while it runs: in pipe order, one call at a time, on a worker
/// thread (not the caller's), invalid UTF-8 repaired. Blocks until the shell has ended
/// and the last text was delivered, then returns its exit status.
///
/// At the time-out `onOutput` first gets "\n⏱ 시간 초과(<whole seconds>s) — 중단합니다.\n",
/// then the shell gets SIGTERM; a stop request sends SIGTERM without that line. A shell
/// that ignores SIGTERM is killed one second later. A launch failure delivers
/// "실행 실패: <error>\n" and returns -1. Never throws.
[[nodiscard]] std::int32_t stream(const std::string& command,
                                  const std::optional<std::string>& cwd,
                                  std::optional<double> timeout,
                                  const std::function<void(const std::string&)>& onOutput,
                                  std::stop_token stop = {});

/// The child's environment: this program's, cleaned, with PATH = the standard tool
/// folders followed by the old PATH ("/usr/bin:/bin" when there is none).
[[nodiscard]] std::map<std::string, std::string> enrichedEnvironment();

/// The time-out rule above: NaN or negative gives 0, infinite or too large gives none.
[[nodiscard]] std::optional<double> boundedTimeout(std::optional<double> timeout);

}  // namespace CommandKit::ShellCommand
