#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// The tool's own child-process runner, which it gives the hub facade: the child gets
/// the tool's environment, standard input and working folder; both outputs are read
/// while it runs; at the deadline it is asked to terminate and killed 1.5 seconds later.
namespace DorvaleCLI::ProcessRunner {

/// The limit the tool gives the facade's children.
inline constexpr double facadeTimeoutSeconds = 8;
/// Seconds between the termination request and the kill.
inline constexpr double killGraceSeconds = 1.5;
/// The status of a child that outlived its limit.
inline constexpr std::int32_t timedOutStatus = 124;
/// The status of a child that could not be started.
inline constexpr std::int32_t launchFailedStatus = 127;

struct Result {
    std::int32_t code = 0;
    std::string out{};  ///< standard output as UTF-8; empty when it is not valid UTF-8
    std::string err{};  ///< standard error likewise; ends "\n[timeout <n>s]" after a time-out

    bool operator==(const Result&) const = default;
};

/// Runs the executable (no shell, PATH not searched) and blocks until it has ended.
/// A child that cannot be started gives 127 with the reason in `err`. Never throws.
[[nodiscard]] Result run(const std::string& executable, const std::vector<std::string>& arguments,
                         double timeoutSeconds);

}  // namespace DorvaleCLI::ProcessRunner
