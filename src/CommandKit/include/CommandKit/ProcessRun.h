#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

/// A blocking run for callers that choose the child's whole environment and its standard
/// input and error, and need to know whether the child was ended early. Unlike
/// ProcessCommandRunner (the program's environment, cleaned) and CommandKitSync (the
/// program's environment, unchanged), nothing of this program's environment is added.
namespace CommandKit::ProcessRun {

struct Request {
    std::string executable;  ///< a path; PATH is not searched, no shell
    std::vector<std::string> arguments;
    std::map<std::string, std::string> environment;  ///< the child's whole environment, as given
    bool inheritStandardInput = false;  ///< else the null device
    bool captureStandardOutput = true;  ///< else the child writes to this program's standard output
    bool captureStandardError = true;   ///< else the child writes to this program's standard error
    /// Seconds from the start; then SIGTERM, and SIGKILL from `killAfterTerminate` later
    /// until the child is gone. Absent or NaN: none; 0 or less: at once.
    std::optional<double> timeout;
    /// Seconds a child may take to end after SIGTERM before it is killed.
    double killAfterTerminate = 1.0;
    /// A stop request ends the child as the time-out does, also one made before the call.
    std::stop_token stop;
    /// Seconds the pipes may take to reach end of file after the child's exit: a process
    /// the child left behind that holds them open cannot keep the call waiting longer,
    /// and what it writes later is lost.
    double pipeGraceAfterExit = 0.4;
};

struct Outcome {
    std::string standardOutput;  ///< bytes as read; empty when not captured
    std::string standardError;   ///< bytes as read; empty when not captured
    std::int32_t exitCode = 0;   ///< exit status, the signal number, or -1 when it is unknown
    bool terminated = false;     ///< the time-out or a stop request signalled the child

    bool operator==(const Outcome&) const = default;
};

/// Starts the child and blocks until it has exited and its pipes are drained, reading both
/// while it runs so it never stops on a full pipe. Any number of runs may proceed at once.
/// Throws LaunchError when the child cannot be started.
[[nodiscard]] Outcome run(const Request& request);

/// A run of a command-line tool (git, say) with this program's environment as it is, no
/// standard input, both outputs captured, ended `timeout` seconds from the start. Absent
/// when the tool cannot be started.
[[nodiscard]] std::optional<Outcome> runTool(const std::string& executable, const std::vector<std::string>& arguments,
                                             double timeout);

}  // namespace CommandKit::ProcessRun
