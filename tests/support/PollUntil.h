#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace TestSupport {

/// Checks `condition` every few milliseconds until it holds (true) or `limit` has passed
/// (false). The limit is generous: a loaded machine may take long, and a test waits for
/// what it checks, never a fixed time.
inline bool pollUntil(const std::function<bool()>& condition,
                      std::chrono::steady_clock::duration limit = std::chrono::seconds(60))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace TestSupport
