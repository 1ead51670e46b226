#include "PrivilegedExec/PrivilegedExec.h"

#include "PrivilegedExec/ElevatedRun.h"

#include "CommandKit/LaunchError.h"
#include "CommandKit/ProcessRun.h"

#include "PlatformKit/Environment.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// pkexec's own exit statuses: the authentication dialog was dismissed, or the user is
// not authorized (or no agent could ask).
constexpr int pkexecDismissed = 126;
constexpr int pkexecNotAuthorized = 127;

// A malloc'd copy for the caller to free; left null when memory runs out.
void handOver(char** target, const std::string& text)
{
    if (!target)
        return;
    if (char* copy = static_cast<char*>(std::malloc(text.size() + 1))) {
        std::memcpy(copy, text.c_str(), text.size() + 1);
        *target = copy;
    }
}

std::int32_t fail(char** errorText, std::int32_t status, const char* text)
{
    handOver(errorText, text);
    return status;
}

}  // namespace

std::int32_t PrivilegedExec::runWithElevator(const char* elevatorPath, const char* command, char** outputText,
                                             char** errorText) noexcept
{
    if (outputText)
        *outputText = nullptr;
    if (errorText)
        *errorText = nullptr;
    if (!command)
        return fail(errorText, 1, "empty command");
    try {
        CommandKit::ProcessRun::Request request;
        request.executable = elevatorPath;
        // The line goes to the shell as one argument, exactly as given: nothing re-quotes it.
        request.arguments = {"/bin/sh", "-c", command};
        request.environment = PlatformKit::currentEnvironment();
        // The privileged line's errors go where ours go, as its output alone is collected.
        request.captureStandardError = false;
        CommandKit::ProcessRun::Outcome outcome;
        try {
            outcome = CommandKit::ProcessRun::run(request);
        } catch (const CommandKit::LaunchError&) {
            return fail(errorText, statusInternal, "AuthorizationCreate failed");
        }
        if (outcome.exitCode == pkexecDismissed)
            return fail(errorText, statusCanceled, "User canceled");
        if (outcome.exitCode == pkexecNotAuthorized)
            return fail(errorText, statusDenied, "AuthorizationCopyRights failed");
        handOver(outputText, outcome.standardOutput);
        return 0;
    } catch (...) {
        return fail(errorText, statusToolExecuteFailure, "AuthorizationExecuteWithPrivileges failed");
    }
}

extern "C" int32_t PrivilegedExecRun(const char* command, char** outputText, char** errorText)
{
    return PrivilegedExec::runWithElevator(PrivilegedExec::pkexecPath, command, outputText, errorText);
}
