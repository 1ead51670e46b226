#pragma once

#include "PlatformKit/Json.h"

namespace DorvaleCLI::JSONOutput {

/// The value pretty-printed with sorted keys and "/" written as "\/", and a line
/// break, on standard output. A value that cannot be encoded prints nothing there,
/// writes "json encode failed: <reason>" on standard error and ends the command with
/// status 1 (throws CommandExit).
void printJSON(const PlatformKit::JsonValue& value);

}  // namespace DorvaleCLI::JSONOutput
