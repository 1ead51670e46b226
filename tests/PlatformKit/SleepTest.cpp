/*
 * Checks interruptibleSleep from both sides: it returns true after at least the full time when no
 * stop comes, and false well before the end when one does. Both tests measure the call with a
 * steady clock, so a change of the system time cannot bend the result.
 */
#include "PlatformKit/Sleep.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stop_token>
#include <thread>

using namespace PlatformKit;
using namespace std::chrono_literals;

namespace {

std::chrono::steady_clock::duration timed(auto&& action)
{
    const auto start = std::chrono::steady_clock::now();
    action();
    return std::chrono::steady_clock::now() - start;
}

}  // namespace

TEST(SleepTest, SleepsTheWholeTimeWithoutAStop)
{
    std::stop_source source;
    bool whole = false;
    const auto elapsed = timed([&] { whole = interruptibleSleep(50ms, source.get_token()); });
    EXPECT_TRUE(whole);
    EXPECT_GE(elapsed, 50ms);
    EXPECT_TRUE(interruptibleSleep(0s, std::stop_token{})) << "a token that can never stop";
}

TEST(SleepTest, AStopEndsTheSleepAtOnce)
{
    {
        SCOPED_TRACE("stop requested before the call");
        std::stop_source source;
        source.request_stop();
        bool whole = true;
        // A sleep that ignored the stop would last 600 s and miss the 60 s bound, which still
        // leaves a slow machine ample room.
        const auto elapsed = timed([&] { whole = interruptibleSleep(600s, source.get_token()); });
        EXPECT_FALSE(whole);
        EXPECT_LT(elapsed, 60s);
    }
    {
        SCOPED_TRACE("stop requested while sleeping");
        std::stop_source source;
        bool whole = true;
        const auto elapsed = timed([&] {
            // Declared inside the timed action, so the thread is joined before the clock is read
            // again.
            std::jthread stopper([&source] {
                std::this_thread::sleep_for(50ms);
                source.request_stop();
            });
            whole = interruptibleSleep(600s, source.get_token());
        });
        EXPECT_FALSE(whole);
        EXPECT_LT(elapsed, 60s);
    }
}
