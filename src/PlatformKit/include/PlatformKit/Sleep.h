#pragma once

#include <chrono>
#include <stop_token>

namespace PlatformKit {

/// Sleeps for the given time; a stop request ends the sleep at once. True when the whole
/// time passed, false when a stop was requested (also before the call).
bool interruptibleSleep(std::chrono::duration<double> length, const std::stop_token& stop);

}  // namespace PlatformKit
