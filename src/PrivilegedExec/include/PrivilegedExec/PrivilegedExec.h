#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/// Runs one shell line (/bin/sh -c <command>) with administrator rights, obtained through
/// /usr/bin/pkexec (never searched on PATH), which may ask the user for credentials.
///
/// Returns 0 when the line was started with privileges and its standard output was read
/// to the end (the line's own exit status is not reported); 1 with "empty command" for a
/// null command; -60006 with "User canceled" when the dialog was dismissed; -60005 with
/// "AuthorizationCopyRights failed" when the user is not authorized; -60008 with
/// "AuthorizationCreate failed" when pkexec is missing or cannot be started; -60031 with
/// "AuthorizationExecuteWithPrivileges failed" for any other failure.
///
/// Both out-pointers are optional and set to null at entry. The output text is set on
/// success, the error text on failure; each is allocated with malloc and must be
/// released with free. Never lets an exception out.
int32_t PrivilegedExecRun(const char* command, char** outputText, char** errorText);

#ifdef __cplusplus
}
#endif
