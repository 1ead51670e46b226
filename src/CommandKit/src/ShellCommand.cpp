/*
 * Runs command lines in a login zsh, either collecting the output for the caller or passing it on
 * while it arrives, and also gathers the names of running programs from ps. Both ways build the
 * same basic launch request and hand the child's pipes to drainUntilExit(). When streaming, the
 * reads become jobs of a StreamOutputLifecycle, whose one worker thread decodes them and calls
 * onOutput; a promise set by the last job holds the caller back until the queued output has been
 * handled.
 */
#include "CommandKit/ShellCommand.h"

#include "ChildProcess.h"
#include "OutputDrain.h"

#include "CommandKit/LaunchError.h"
#include "CommandKit/StreamOutputLifecycle.h"
#include "CommandKit/ToolchainEnvironment.h"

#include "PlatformKit/Environment.h"
#include "PlatformKit/FileSystem.h"
#include "PlatformKit/HostToolFolders.h"
#include "PlatformKit/Text.h"

#include <array>
#include <cmath>
#include <future>
#include <vector>

using namespace CommandKit;

namespace {

constexpr const char* loginShell = "/bin/zsh";
// 2^64 nanoseconds: from here on a time-out is treated as none.
constexpr double longestTimeoutSeconds = 18446744073.709551616;

Detail::LaunchRequest shellRequest(const std::string& command, const std::optional<std::string>& cwd)
{
    Detail::LaunchRequest request;
    request.executable = loginShell;
    request.arguments = {"-lc", command};
    request.environment = ShellCommand::enrichedEnvironment();
    request.workingDirectory = cwd;
    return request;
}

std::string timeoutLine(double seconds)
{
    return "\n\u23F1 시간 초과(" + std::to_string(static_cast<std::uint64_t>(seconds)) + "s) \u2014 중단합니다.\n";
}

}  // namespace

std::optional<double> ShellCommand::boundedTimeout(std::optional<double> timeout)
{
    if (!timeout)
        return std::nullopt;
    // The drain would take NaN as no deadline, so NaN and negative values become 0, a deadline
    // that is due immediately.
    if (std::isnan(*timeout) || *timeout < 0)
        return 0.0;
    if (*timeout >= longestTimeoutSeconds)
        return std::nullopt;
    return timeout;
}

std::map<std::string, std::string> ShellCommand::enrichedEnvironment()
{
    std::map<std::string, std::string> environment = ToolchainEnvironment::sanitizedCurrent();
    const auto oldPath = environment.find("PATH");
    std::string path;
    // The standard folders go before the inherited PATH and so win a lookup: folders /a and /b
    // with PATH /bin give /a:/b:/bin.
    for (const std::string& folder : PlatformKit::HostToolFolders::standardBinPaths())
        path += folder + ":";
    path += oldPath == environment.end() ? "/usr/bin:/bin" : oldPath->second;
    environment["PATH"] = path;
    return environment;
}

CommandResult ShellCommand::run(const std::string& command, const std::optional<std::string>& cwd,
                                std::optional<double> timeout)
{
    Detail::LaunchedChild child;
    try {
        child = Detail::launchChild(shellRequest(command, cwd));
    } catch (const LaunchError& error) {
        return {"", error.what(), 127};
    }
    std::array<Detail::PipeCapture, 2> pipes{{{child.stdoutFd.get(), {}}, {child.stderrFd.get(), {}}}};
    Detail::DrainPolicy policy;
    policy.terminateAfter = boundedTimeout(timeout);
    // Here the deadline kills without a SIGTERM first; stream() leaves this off and gives the
    // child killAfterTerminate seconds to end by itself.
    policy.killAtDeadline = true;
    const std::int32_t exitCode = Detail::drainUntilExit(child.pid, child.pidFd.get(), pipes, policy).exitCode;
    return {PlatformKit::decodeUtf8Lossy(pipes[0].bytes), PlatformKit::decodeUtf8Lossy(pipes[1].bytes), exitCode};
}

// The lines of a process list trimmed of blanks, empty ones left out.
static std::vector<std::string> binaryLines(std::string_view processList)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < processList.size()) {
        // Without a final newline find() gives npos, which min() turns into the end of the text;
        // start then passes the size and the loop ends.
        const std::size_t end = std::min(processList.find('\n', start), processList.size());
        std::string_view line = processList.substr(start, end - start);
        start = end + 1;
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos)
            continue;
        lines.emplace_back(line.substr(first, line.find_last_not_of(" \t") - first + 1));
    }
    return lines;
}

std::set<std::string> ShellCommand::binaryNames(std::string_view processList)
{
    std::set<std::string> names;
    for (const std::string& line : binaryLines(processList))
        names.insert(PlatformKit::lastPathComponent(line));
    return names;
}

std::set<std::string> ShellCommand::firstArgumentNames(std::string_view argumentList)
{
    std::set<std::string> names;
    for (const std::string& line : binaryLines(argumentList)) {
        // ps shows a process without readable arguments, such as a kernel thread, as a name in
        // brackets; that is no program path.
        if (line.front() == '[')
            continue;
        // Cut at the first blank: "/usr/bin/python3 a.py" gives python3. With no blank,
        // find_first_of() returns npos and the whole line stays.
        names.insert(PlatformKit::lastPathComponent(line.substr(0, line.find_first_of(" \t"))));
    }
    return names;
}

std::set<std::string> ShellCommand::runningBinaries()
{
    // The two lists complete each other: on Linux comm is cut to 15 characters, while the first
    // argument can still hold the full name.
    std::set<std::string> names = binaryNames(run("ps -A -o comm=").stdout);
    names.merge(firstArgumentNames(run("ps -A -ww -o args=").stdout));
    return names;
}

std::int32_t ShellCommand::stream(const std::string& command, const std::optional<std::string>& cwd,
                                  std::optional<double> timeout,
                                  const std::function<void(const std::string&)>& onOutput, std::stop_token stop)
{
    std::promise<std::int32_t> delivered;
    std::future<std::int32_t> status = delivered.get_future();
    // Declared after the promise: its destructor finishes the queued deliveries first.
    StreamOutputLifecycle lifecycle([&onOutput](const std::string& text) {
        if (onOutput)
            onOutput(text);
    });
    const auto complete = [&](std::int32_t exitStatus, std::string finalText) {
        lifecycle.complete(exitStatus, [finalText = std::move(finalText)] { return finalText; },
                           [&delivered](std::int32_t code) { delivered.set_value(code); });
    };

    Detail::LaunchRequest request = shellRequest(command, cwd);
    request.standardError = Detail::ChildStream::sameAsOutput;
    Detail::LaunchedChild child;
    try {
        child = Detail::launchChild(request);
    } catch (const LaunchError& error) {
        complete(-1, std::string("실행 실패: ") + error.what() + "\n");
        return status.get();
    }

    const std::optional<double> deadline = boundedTimeout(timeout);
    std::array<Detail::PipeCapture, 1> pipes{{{child.stdoutFd.get(), {}}}};
    Detail::DrainPolicy policy;
    policy.terminateAfter = deadline;
    policy.terminateOnStop = stop;
    // The drain calls this before it sends the signal, so the line comes ahead of output read
    // while the child shuts down. A stop request adds no line.
    policy.onDeadline = [&lifecycle, deadline] {
        const std::string line = timeoutLine(deadline.value_or(0));
        lifecycle.receive([line] { return line; });
    };
    policy.onRead = [&lifecycle](std::size_t, std::string_view bytes) {
        // Copied, because the job runs later on the worker thread, when the view may be gone.
        lifecycle.receive([text = std::string(bytes)] { return text; });
    };
    const std::int32_t exitCode = Detail::drainUntilExit(child.pid, child.pidFd.get(), pipes, policy).exitCode;
    // No text of its own, but the final job also flushes a character left incomplete by the last
    // read.
    complete(exitCode, "");
    return status.get();
}
