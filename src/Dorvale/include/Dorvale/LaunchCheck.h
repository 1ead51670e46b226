#pragma once

#include "PlatformKit/Environment.h"

#include <string>

/// What the windowed application checks before it asks Qt for a window: Qt ends the
/// process with an abort when no platform plug-in can start, so a missing display is
/// told apart beforehand and reported as a usage problem of its own.
namespace Dorvale::LaunchCheck {

/// The exit status of a start without a graphical display (EX_UNAVAILABLE).
inline constexpr int noDisplayExitCode = 69;
/// The exit status of the GUI executable started as the command-line tool (EX_USAGE).
inline constexpr int misuseExitCode = 64;

/// True when DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM is set to a non-empty text.
[[nodiscard]] bool hasGraphicalDisplay(const PlatformKit::EnvironmentMap& environment);

/// The one line (with its line feed) that says a display is needed and how to reach the
/// command-line tool instead.
[[nodiscard]] std::string noDisplayMessage();

}  // namespace Dorvale::LaunchCheck
