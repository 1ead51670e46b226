#include "CommandKit/CommandKitSync.h"

#include "ChildProcess.h"
#include "OutputDrain.h"
#include "RunningProcessState.h"

#include "CommandKit/LaunchError.h"

#include "PlatformKit/Text.h"

#include <array>
#include <thread>

using namespace CommandKit;

CommandResult CommandKitSync::run(const std::string& executable, const std::vector<std::string>& arguments,
                                  std::optional<double> timeout)
{
    return run(executable, arguments, timeout, std::stop_token{});
}

CommandResult CommandKitSync::run(const std::string& executable, const std::vector<std::string>& arguments,
                                  std::optional<double> timeout, std::stop_token stop)
{
    Detail::LaunchRequest request;
    request.executable = executable;
    request.arguments = arguments;
    Detail::LaunchedChild child;
    try {
        child = Detail::launchChild(request);
    } catch (const LaunchError& error) {
        return {"", error.what(), 127};
    }
    std::array<Detail::PipeCapture, 2> pipes{{{child.stdoutFd.get(), {}}, {child.stderrFd.get(), {}}}};
    const std::int32_t exitCode =
        Detail::drainUntilExit(child.pid, child.pidFd.get(), pipes, {timeout, 0.4, std::move(stop)}).exitCode;
    return {PlatformKit::decodeUtf8Lossy(pipes[0].bytes), PlatformKit::decodeUtf8Lossy(pipes[1].bytes), exitCode};
}

RunningProcess CommandKitSync::spawn(const std::string& executable, const std::vector<std::string>& arguments)
{
    // Output goes to the null device: pipes that nobody reads would stop a chatty child
    // once they are full.
    Detail::LaunchRequest request;
    request.executable = executable;
    request.arguments = arguments;
    request.standardOutput = Detail::ChildStream::nullDevice;
    request.standardError = Detail::ChildStream::nullDevice;
    Detail::LaunchedChild child = Detail::launchChild(request);
    auto state = std::make_shared<Detail::RunningProcessState>(child.pid);
    // The waiter reaps the child as soon as it exits; it holds the state, so it may
    // outlive the handle.
    std::thread([state, pidFd = std::move(child.pidFd)]() mutable { state->waitForExit(pidFd.get()); }).detach();
    return RunningProcess(std::move(state));
}
