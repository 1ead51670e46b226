#pragma once

#include "PlatformKit/Environment.h"

#include <cstdint>
#include <stop_token>
#include <string>
#include <vector>

namespace PluginKit::Detail {

/// One run of a tool for the command-line adapter. Unlike the shared runner it gives
/// the child an environment of the caller's choosing and inherits standard input.
struct ToolRunRequest {
    std::string executable;  ///< a path; PATH is not searched, no shell
    std::vector<std::string> arguments;
    PlatformKit::EnvironmentMap environment;
    bool captureStandardError = true;  ///< else the child writes to ours
    double timeoutSeconds = 30;        ///< then SIGTERM, and SIGKILL one second later
    /// A stop requested after the launch ends the child as the time-out does; one
    /// requested before it does not (the time-out still bounds the run).
    std::stop_token stop;
};

struct ToolRunResult {
    std::string standardOutput;  ///< raw bytes
    std::string standardError;   ///< raw bytes; empty when not captured
    std::int32_t exitCode = 0;   ///< exit status, or the signal number
    bool stopped = false;        ///< the time-out or a stop request signalled the child
};

/// Runs the tool to its end. Output read after the child's exit is bounded to two
/// seconds, so a process left behind that holds a pipe cannot keep the call waiting.
/// Throws CommandKit::LaunchError when the child cannot be started.
[[nodiscard]] ToolRunResult runTool(const ToolRunRequest& request);

}  // namespace PluginKit::Detail
