#pragma once

#include "PlatformKit/UniqueFd.h"

#include <map>
#include <optional>
#include <spawn.h>
#include <string>
#include <vector>
#include <sys/types.h>

namespace CommandKit::Detail {

/// Where one of the child's output streams goes.
enum class ChildStream {
    pipe,        ///< a pipe whose read end the launcher returns
    nullDevice,
    inherited,   ///< this program's own stream
    sameAsOutput,  ///< standard error only: the standard-output pipe, so both arrive merged
};

using SpawnFunction = decltype(&::posix_spawn);

struct LaunchRequest {
    std::string executable;  ///< a path; PATH is not searched
    std::vector<std::string> arguments;
    std::optional<std::map<std::string, std::string>> environment;  ///< absent: the program's own
    ChildStream standardOutput = ChildStream::pipe;
    ChildStream standardError = ChildStream::pipe;
    bool inheritStandardInput = false;  ///< else the null device
    /// The child is killed (SIGKILL) when the thread that started it ends, the whole
    /// program included; started by fork and exec, since posix_spawn cannot set that up.
    bool endsWithParent = false;
    SpawnFunction spawn = ::posix_spawn;  ///< replaced only by tests
    std::optional<std::string> workingDirectory;  ///< absent: this program's current folder
};

/// A started child. Owns the descriptors, not the child: whoever holds it must reap `pid`.
struct LaunchedChild {
    pid_t pid = -1;
    PlatformKit::UniqueFd pidFd;     ///< -1 when the kernel offers no pidfd
    PlatformKit::UniqueFd stdoutFd;  ///< read ends; -1 unless the stream is ChildStream::pipe
    PlatformKit::UniqueFd stderrFd;
};

/// Starts the child with posix_spawn (fork and exec when it ends with its parent). Throws
/// LaunchError (exit code 127 for callers).
[[nodiscard]] LaunchedChild launchChild(const LaunchRequest& request);

/// A pidfd for the child (close-on-exec), or -1 when the kernel has none.
[[nodiscard]] int openPidFd(pid_t pid);

/// The platform's text for an errno value.
[[nodiscard]] std::string errorText(int errorNumber);

}  // namespace CommandKit::Detail
