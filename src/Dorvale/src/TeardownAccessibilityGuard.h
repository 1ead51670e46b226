#pragma once

/// Keeps assistive technology from being told about Qt Quick items while they are being
/// destroyed; every other accessibility update goes on to the desktop's bridge as before.
namespace Dorvale::TeardownAccessibilityGuard {

/// Call once, after the QGuiApplication exists and before any window is built.
void install();

}  // namespace Dorvale::TeardownAccessibilityGuard
