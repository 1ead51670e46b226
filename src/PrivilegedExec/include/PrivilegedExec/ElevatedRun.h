#pragma once

#include <cstdint>

namespace PrivilegedExec {

/// The elevator PrivilegedExecRun uses.
inline constexpr const char* pkexecPath = "/usr/bin/pkexec";

/// Statuses PrivilegedExecRun returns, as the platform's authorization service numbers them.
inline constexpr std::int32_t statusCanceled = -60006;
inline constexpr std::int32_t statusDenied = -60005;
inline constexpr std::int32_t statusInternal = -60008;
inline constexpr std::int32_t statusToolExecuteFailure = -60031;

/// PrivilegedExecRun with another elevator in place of pkexec (tests pass a fake that
/// behaves like it: runs its arguments, exits 126 when dismissed, 127 when denied).
std::int32_t runWithElevator(const char* elevatorPath, const char* command, char** outputText,
                             char** errorText) noexcept;

}  // namespace PrivilegedExec
