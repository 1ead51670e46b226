/*
 * Waits out a duration on a condition variable that nothing notifies; a stop request ends it early
 * and yields false.
 */
#include "PlatformKit/Sleep.h"

#include <condition_variable>
#include <mutex>

bool PlatformKit::interruptibleSleep(std::chrono::duration<double> length, const std::stop_token& stop)
{
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    (void)wake.wait_for(lock, stop, length, [] { return false; });
    return !stop.stop_requested();
}
