/*
 * Runs one command line in a login shell that shares the caller's standard input, waits for it and
 * returns its exit code and both outputs; a shell that cannot be launched gives -1 with the error
 * text in place of the error output.
 */
#include "CommandKit/ShellRunner.h"

#include "ChildProcess.h"
#include "OutputDrain.h"

#include "CommandKit/LaunchError.h"
#include "CommandKit/ShellCommand.h"

#include "PlatformKit/Text.h"

#include <array>

using namespace CommandKit;

namespace {

// All or nothing: text that is not valid UTF-8 is dropped whole.
std::string utf8OrEmpty(const std::string& bytes)
{
    // Lossy decoding replaces invalid bytes, so an unchanged result proves the input was valid
    // UTF-8.
    return PlatformKit::decodeUtf8Lossy(bytes) == bytes ? bytes : std::string();
}

}  // namespace

ShellRunner::Result ShellRunner::run(const std::string& command, double timeout) const
{
    Detail::LaunchRequest request;
    request.executable = m_shellPath;
    request.arguments = {"-lc", command};
    request.inheritStandardInput = true;
    Detail::LaunchedChild child;
    try {
        child = Detail::launchChild(request);
    } catch (const LaunchError& error) {
        return {-1, "", error.what()};
    }
    std::array<Detail::PipeCapture, 2> pipes{{{child.stdoutFd.get(), {}}, {child.stderrFd.get(), {}}}};
    Detail::DrainPolicy policy;
    // At the deadline the shell gets SIGTERM first, then SIGKILL after the policy's default of 1
    // second.
    policy.terminateAfter = ShellCommand::boundedTimeout(timeout);
    const std::int32_t exitCode = Detail::drainUntilExit(child.pid, child.pidFd.get(), pipes, policy).exitCode;
    return {exitCode, utf8OrEmpty(pipes[0].bytes), utf8OrEmpty(pipes[1].bytes)};
}
