#pragma once

#include "CommandKit/CommandResult.h"

#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace CommandKit {

/// The one interface for running a child process. Never throws: a launch failure,
/// a time-out and a cancellation all come back inside the result.
class CommandRunning {
public:
    virtual ~CommandRunning() = default;

    /// Runs `executable` (a path; PATH is not searched, no shell) with `arguments`.
    /// `timeout` in seconds, absent for none. A stop request ends the child (SIGTERM).
    virtual CommandResult run(const std::string& executable,
                              const std::vector<std::string>& arguments,
                              std::optional<double> timeout,
                              std::stop_token stop) = 0;

    CommandResult run(const std::string& executable, const std::vector<std::string>& arguments,
                      std::optional<double> timeout = std::nullopt)
    {
        return run(executable, arguments, timeout, std::stop_token{});
    }
};

}  // namespace CommandKit
