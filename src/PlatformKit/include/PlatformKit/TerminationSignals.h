#pragma once

/// The requests to end the program that arrive as signals (SIGTERM from the session or a
/// service manager, SIGINT from a terminal), turned into something an event loop can
/// watch, so that the program quits in order instead of dying where it stands.
namespace PlatformKit::TerminationSignals {

/// Installs the handlers once (later calls answer the same descriptor): answers the
/// reading end of a pipe that becomes readable when such a signal has arrived. Call
/// before threads start, so that they inherit the blocked-nothing mask as it is.
[[nodiscard]] int readableOnRequest();

}  // namespace PlatformKit::TerminationSignals
