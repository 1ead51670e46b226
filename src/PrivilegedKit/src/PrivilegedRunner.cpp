/*
 * Joins shell commands into one line and picks who executes it: the elevator, the injected runner
 * or a direct child shell. The member calls meet in run on a list, which weighs the stored user id
 * and the runner's type. The static calls look at the user id alone and use no injected runner.
 * Both routes elevate through executeWithAuthorization.
 */
#include "PrivilegedKit/PrivilegedRunner.h"

#include "PrivilegedExec/ElevatedRun.h"

#include "CommandKit/LaunchError.h"
#include "CommandKit/ProcessCommandRunner.h"
#include "CommandKit/ProcessRun.h"

#include "PlatformKit/Environment.h"
#include "PlatformKit/Text.h"

#include <cstdlib>
#include <unistd.h>

using namespace PrivilegedKit;
using CommandKit::CommandResult;

namespace {

// With && the shell stops at the first failure: {"a", "b"} gives "a && b", where b runs only if a
// returned 0. An empty list gives an empty line.
std::string joined(const std::vector<std::string>& commands)
{
    std::string line;
    for (const std::string& command : commands) {
        if (!line.empty())
            line += " && ";
        line += command;
    }
    return line;
}

// Text that decoding would alter is dropped whole, so a caller gets the exact bytes or nothing.
std::string utf8OrEmpty(const std::string& bytes)
{
    return PlatformKit::decodeUtf8Lossy(bytes) == bytes ? bytes : std::string();
}

}  // namespace

// The effective user id is read once here and kept for each later run; the one-argument static
// executeAuthorized reads it afresh on each call.
PrivilegedRunner::PrivilegedRunner(CommandKit::CommandRunning& runner)
    : PrivilegedRunner(runner, PrivilegedExec::pkexecPath, ::geteuid())
{
}

PrivilegedRunner::PrivilegedRunner(CommandKit::CommandRunning& runner, std::string elevatorPath,
                                   uid_t effectiveUserId)
    : m_runner(runner), m_elevatorPath(std::move(elevatorPath)), m_effectiveUserId(effectiveUserId)
{
}

CommandResult PrivilegedRunner::run(const std::string& command) const
{
    return run(std::vector<std::string>{command});
}

CommandResult PrivilegedRunner::run(const std::vector<std::string>& commands) const
{
    if (commands.empty())
        return {"", "PrivilegedRunner.run called with empty commands", 1};
    const auto [program, arguments] = invocation(commands, m_effectiveUserId == 0);
    // The pointer cast gives null for a runner of another type, which then receives the plain
    // shell call even without root. The last argument is the joined line, after "-c".
    if (m_effectiveUserId != 0 && dynamic_cast<CommandKit::ProcessCommandRunner*>(&m_runner))
        return executeWithAuthorization(arguments.back(), m_elevatorPath);
    return m_runner.run(program, arguments);
}

CommandResult PrivilegedRunner::executeAuthorized(const std::vector<std::string>& commands) const
{
    return run(commands);
}

CommandResult PrivilegedRunner::executeAuthorized(const std::string& command)
{
    return executeAuthorized(command, PrivilegedExec::pkexecPath, ::geteuid());
}

CommandResult PrivilegedRunner::executeAuthorized(const std::string& command, const std::string& elevatorPath,
                                                  uid_t effectiveUserId)
{
    return effectiveUserId != 0 ? executeWithAuthorization(command, elevatorPath) : runShellSync(command);
}

std::pair<std::string, std::vector<std::string>> PrivilegedRunner::invocation(const std::vector<std::string>& commands,
                                                                              bool)
{
    return {"/bin/sh", {"-c", joined(commands)}};
}

CommandResult PrivilegedRunner::executeWithAuthorization(const std::string& command, const std::string& elevatorPath)
{
    char* output = nullptr;
    char* error = nullptr;
    const std::int32_t status = PrivilegedExec::runWithElevator(elevatorPath.c_str(), command.c_str(), &output, &error);
    CommandResult result{output ? output : "", error ? error : "", status};
    // The result already holds copies of both texts, so the buffers can go; free accepts a pointer
    // that stayed null.
    std::free(output);
    std::free(error);
    return result;
}

CommandResult PrivilegedRunner::runShellSync(const std::string& command)
{
    CommandKit::ProcessRun::Request request;
    request.executable = "/bin/sh";
    request.arguments = {"-c", command};
    request.environment = PlatformKit::currentEnvironment();
    request.inheritStandardInput = true;
    try {
        const CommandKit::ProcessRun::Outcome outcome = CommandKit::ProcessRun::run(request);
        return {utf8OrEmpty(outcome.standardOutput), utf8OrEmpty(outcome.standardError), outcome.exitCode};
    } catch (const CommandKit::LaunchError& error) {
        return {"", error.what(), 1};
    }
}
