#pragma once

#include "CommandKit/CommandResult.h"
#include "CommandKit/RunningProcess.h"

#include <optional>
#include <stop_token>
#include <string>
#include <vector>

/// Child processes for code that may block its thread.
namespace CommandKit::CommandKitSync {

/// Like ProcessCommandRunner::run, but the child gets the program's environment
/// unchanged, a launch failure is never retried and there is no cancellation: the
/// calling thread is blocked until the child has ended and its output is collected.
/// Never throws.
[[nodiscard]] CommandResult run(const std::string& executable,
                                const std::vector<std::string>& arguments,
                                std::optional<double> timeout = std::nullopt);
/// The same, and a stop request ends the child as the time-out does.
[[nodiscard]] CommandResult run(const std::string& executable,
                                const std::vector<std::string>& arguments,
                                std::optional<double> timeout,
                                std::stop_token stop);

/// Starts the executable (PATH not searched) with the program's environment, standard
/// input, output and error on the null device, and returns at once.
/// Throws LaunchError when the child cannot be started.
[[nodiscard]] RunningProcess spawn(const std::string& executable, const std::vector<std::string>& arguments);

}  // namespace CommandKit::CommandKitSync
