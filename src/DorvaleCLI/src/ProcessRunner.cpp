/*
 * Runs a program under a time limit and reduces the outcome to a status and two texts. A failed
 * launch and a timeout get status values of their own instead of an exception.
 */
#include "DorvaleCLI/ProcessRunner.h"

#include "CommandKit/LaunchError.h"
#include "CommandKit/ProcessRun.h"

#include "PlatformKit/Environment.h"
#include "PlatformKit/Text.h"

#include <cmath>

using namespace DorvaleCLI;

namespace {

// Bytes that are not valid UTF-8 give an empty text, for the whole stream and not just the bad
// part.
std::string decoded(const std::string& bytes)
{
    return PlatformKit::isValidUtf8(bytes) ? bytes : std::string();
}

}  // namespace

ProcessRunner::Result ProcessRunner::run(const std::string& executable, const std::vector<std::string>& arguments,
                                         double timeoutSeconds)
{
    CommandKit::ProcessRun::Request request;
    request.executable = executable;
    request.arguments = arguments;
    request.environment = PlatformKit::currentEnvironment();
    request.inheritStandardInput = true;
    request.timeout = timeoutSeconds;
    request.killAfterTerminate = killGraceSeconds;
    CommandKit::ProcessRun::Outcome outcome;
    try {
        outcome = CommandKit::ProcessRun::run(request);
    } catch (const CommandKit::LaunchError& error) {
        return {launchFailedStatus, "", error.what()};
    } catch (const std::exception& error) {
        return {launchFailedStatus, "", error.what()};
    }
    // Checked before the exit code, which is not passed on for a terminated run. Output gathered
    // so far is kept, and a limit of 12.9 seconds adds "[timeout 12s]" on a line of its own.
    if (outcome.terminated) {
        const auto whole = static_cast<long long>(std::trunc(timeoutSeconds));
        return {timedOutStatus, decoded(outcome.standardOutput),
                decoded(outcome.standardError) + "\n[timeout " + std::to_string(whole) + "s]"};
    }
    return {outcome.exitCode, decoded(outcome.standardOutput), decoded(outcome.standardError)};
}
