#pragma once

#include "CommandKit/CommandResult.h"
#include "CommandKit/CommandRunning.h"

#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace PrivilegedKit {

/// Runs shell commands with administrator rights: joined with " && " into one line (each
/// command is shell text as written; nothing is quoted), then, when this process is not
/// root and the runner is the ProcessCommandRunner, through PrivilegedExecRun (pkexec);
/// otherwise the runner gets "/bin/sh", "-c" and the line, without a time-out. Every
/// failure comes back as a CommandResult; nothing throws. Blocks while the system may
/// ask for credentials.
class PrivilegedRunner final {
public:
    explicit PrivilegedRunner(CommandKit::CommandRunning& runner);
    /// For tests: another elevator in place of pkexec and a given effective user id.
    PrivilegedRunner(CommandKit::CommandRunning& runner, std::string elevatorPath, uid_t effectiveUserId);

    [[nodiscard]] CommandKit::CommandResult run(const std::string& command) const;
    /// An empty list gives exit code 1 and "PrivilegedRunner.run called with empty commands".
    [[nodiscard]] CommandKit::CommandResult run(const std::vector<std::string>& commands) const;
    [[nodiscard]] CommandKit::CommandResult executeAuthorized(const std::vector<std::string>& commands) const;

    /// One command: with pkexec when not root, else through /bin/sh -c directly (standard
    /// input inherited, outputs that are not valid UTF-8 empty, a launch failure exit 1).
    [[nodiscard]] static CommandKit::CommandResult executeAuthorized(const std::string& command);
    /// The same with another elevator and a given effective user id (for tests).
    [[nodiscard]] static CommandKit::CommandResult executeAuthorized(const std::string& command,
                                                                     const std::string& elevatorPath,
                                                                     uid_t effectiveUserId);

    /// "/bin/sh" and {"-c", the commands joined with " && "}; the root flag changes nothing.
    [[nodiscard]] static std::pair<std::string, std::vector<std::string>> invocation(
        const std::vector<std::string>& commands, bool asRoot);

private:
    static CommandKit::CommandResult executeWithAuthorization(const std::string& command, const std::string& elevatorPath);
    static CommandKit::CommandResult runShellSync(const std::string& command);

    CommandKit::CommandRunning& m_runner;
    std::string m_elevatorPath;
    uid_t m_effectiveUserId;
};

}  // namespace PrivilegedKit
