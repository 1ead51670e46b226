/*
 * Starts one child process, gathers the output the request asks to capture and blocks until the
 * child has exited and been reaped. The general form takes its choices from a Request and lets a
 * LaunchError reach the caller; the tool form fills in a Request with the current environment and
 * turns that error into an empty optional.
 */
#include "CommandKit/ProcessRun.h"

#include "ChildProcess.h"
#include "OutputDrain.h"

#include "CommandKit/LaunchError.h"

#include "PlatformKit/Environment.h"

#include <array>

using namespace CommandKit;

ProcessRun::Outcome ProcessRun::run(const Request& request)
{
    Detail::LaunchRequest launch;
    launch.executable = request.executable;
    launch.arguments = request.arguments;
    launch.environment = request.environment;
    launch.standardOutput = request.captureStandardOutput ? Detail::ChildStream::pipe : Detail::ChildStream::inherited;
    launch.standardError = request.captureStandardError ? Detail::ChildStream::pipe : Detail::ChildStream::inherited;
    launch.inheritStandardInput = request.inheritStandardInput;
    const Detail::LaunchedChild child = Detail::launchChild(launch);
    // PipeCapture does not own its descriptor, so child must outlive the drain.
    std::array<Detail::PipeCapture, 2> pipes{{{child.stdoutFd.get(), {}}, {child.stderrFd.get(), {}}}};
    const Detail::DrainOutcome drained = Detail::drainUntilExit(
        child.pid, child.pidFd.get(), pipes, {.terminateAfter = request.timeout,
                                                   .pipeGraceAfterExit = request.pipeGraceAfterExit,
                                                   .terminateOnStop = request.stop,
                                                   .killAfterTerminate = request.killAfterTerminate});
    return {std::move(pipes[0].bytes), std::move(pipes[1].bytes), drained.exitCode, drained.terminated};
}

std::optional<ProcessRun::Outcome> ProcessRun::runTool(const std::string& executable,
                                                       const std::vector<std::string>& arguments, double timeout)
{
    Request request;
    request.executable = executable;
    request.arguments = arguments;
    request.environment = PlatformKit::currentEnvironment();
    request.timeout = timeout;
    try {
        return run(request);
    } catch (const LaunchError&) {
        // Only a failed launch gives no value; a tool that ran and failed, or hit the time-out,
        // still yields an Outcome with its exit code.
        return std::nullopt;
    }
}
