/*
 * Runs real tickers with their timer threads against mirror files in a temporary home. A ticker
 * takes a snapshot and publishes it once while it is being built, then again on each tick; a
 * dispatcher, if given, receives the tick and decides when it runs. Callbacks can run on the timer
 * thread, so counters shared with them are atomic and the tick queue has a lock. What they use is
 * declared before the ticker and so outlives it. Waiting is done mostly by polling, as tick times
 * vary with the machine's load.
 */
#include "StateMirrorKit/StateMirrorAutoTicker.h"

#include "MirrorHome.h"
#include "PollUntil.h"

#include "StateMirrorKit/StateMirror.h"
#include "StateMirrorKit/TerminationRegistry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace StateMirrorKit;
using namespace std::chrono_literals;

// The smallest type that reflect accepts here: its one property becomes the "value" key of the
// published state.
struct Counter {
    int value = 0;
    [[nodiscard]] std::vector<StateProperty> stateProperties() const { return {property("value", value)}; }
};

class StateMirrorAutoTickerTest : public MirrorHome {};

TEST_F(StateMirrorAutoTickerTest, PublishesAtCreationAndOnEveryTickThroughTheDispatcher)
{
    std::atomic<int> snapshots = 0;
    std::atomic<int> dispatched = 0;
    // Ticks wait until the creation checks are done, however early the timer fires.
    std::atomic<bool> released = false;
    // The asked 0.01 s is raised to the 0.1 s floor. The counter is increased before it is read,
    // so the snapshot taken at creation carries 1.
    StateMirrorAutoTicker ticker(
        "ticker", 0.01,
        [&]() -> std::optional<ReflectedValue> { return reflect(Counter{++snapshots}); },
        [&](const StateMirrorAutoTicker::Tick& tick) {
            while (!released) {
                std::this_thread::sleep_for(1ms);
            }
            ++dispatched;
            tick();
        });
    // These are EXPECT checks for a reason: leaving the test here would keep released false, and
    // the dispatcher would loop while the ticker is being destroyed.
    EXPECT_EQ(StateMirror::read("ticker").state["value"], 1) << "published once on creation";
    EXPECT_EQ(snapshots.load(), 1);
    released = true;
    ASSERT_TRUE(TestSupport::pollUntil([&] { return dispatched.load() >= 2; }));
    // Two ticks after the creation snapshot make the value at least 3. The file is polled
    // separately because dispatched is increased before the tick has written anything.
    ASSERT_TRUE(TestSupport::pollUntil([&] { return StateMirror::read("ticker").state["value"].get<int>() >= 3; }));
    EXPECT_TRUE(ticker.isRunning());
}

TEST_F(StateMirrorAutoTickerTest, NoneWritesNothingAndAnExistingFileStays)
{
    std::atomic<int> calls = 0;
    {
        StateMirrorAutoTicker ticker("none", 0.01, [&]() -> std::optional<ReflectedValue> {
            ++calls;
            return std::nullopt;
        });
        EXPECT_FALSE(std::filesystem::exists(mirrorFile("none")));
        // Another writer creates the file under the same name while the ticker is running.
        // Snapshots without a value must neither overwrite it nor remove it, and neither may the
        // ticker's destruction at the end of the block.
        StateMirror::publishJSONObject("none", PlatformKit::JsonValue::parse(R"({"kept":true})"));
        ASSERT_TRUE(TestSupport::pollUntil([&] { return calls.load() >= 3; }));
    }
    EXPECT_EQ(StateMirror::read("none").state, PlatformKit::JsonValue::parse(R"({"kept":true})"));
}

TEST_F(StateMirrorAutoTickerTest, NothingIsWrittenAfterStopEvenByAQueuedTick)
{
    std::mutex lock;
    std::vector<StateMirrorAutoTicker::Tick> queued;
    // This dispatcher only stores the ticks, so the test can run them after the stop.
    StateMirrorAutoTicker ticker(
        "stopped", 0.01, [] { return std::optional<ReflectedValue>(reflect(Counter{7})); },
        [&](StateMirrorAutoTicker::Tick tick) {
            const std::lock_guard guard(lock);
            queued.push_back(std::move(tick));
        });
    ASSERT_TRUE(TestSupport::pollUntil([&] {
        const std::lock_guard guard(lock);
        return !queued.empty();
    }));
    ticker.stop();
    EXPECT_FALSE(ticker.isRunning());
    // Creation has already written this file. Removing it after the stop means that any file found
    // later comes from a late write.
    std::filesystem::remove(mirrorFile("stopped"));

    std::vector<StateMirrorAutoTicker::Tick> late;
    {
        const std::lock_guard guard(lock);
        // The ticks are moved out under the lock and run without it, so the lock is not held
        // during foreign code.
        late.swap(queued);
    }
    for (const auto& tick : late) {
        tick();  // a main thread that runs what was queued before the stop
    }
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(std::filesystem::exists(mirrorFile("stopped")));
    const std::lock_guard guard(lock);
    EXPECT_TRUE(queued.empty()) << "the timer thread has ended";
}

TEST_F(StateMirrorAutoTickerTest, IntervalsAreHeldBetweenAFloorAndACeiling)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // Each pair is the asked interval and the one used, in seconds. NaN needs a row of its own
    // because every ordered comparison with it is false, so a plain clamp can let it through. The
    // ceiling is 365 days, 365 * 86400 = 31536000.
    const std::vector<std::pair<double, double>> cases = {
        {0, 0.1},   {-5, 0.1},         {nan, 0.1},       {-infinity, 0.1},   {0.01, 0.1},
        {0.5, 0.5}, {3600, 3600},      {1e300, 31536000}, {infinity, 31536000},
    };
    for (const auto& [asked, period] : cases) {
        SCOPED_TRACE(asked);
        EXPECT_EQ(StateMirrorAutoTicker::boundedInterval(asked), period);
    }
}

TEST_F(StateMirrorAutoTickerTest, DegenerateIntervalsNeitherSpinNorOverflow)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const double interval : {0.0, -1.0, nan}) {
        SCOPED_TRACE(interval);
        std::atomic<int> snapshots = 0;
        const auto start = std::chrono::steady_clock::now();
        {
            StateMirrorAutoTicker ticker("spin", interval, [&]() -> std::optional<ReflectedValue> {
                return reflect(Counter{++snapshots});
            });
            EXPECT_TRUE(TestSupport::pollUntil([&] { return snapshots.load() >= 2; })) << "it ticks";
        }
        // One at creation and a tick per 0.1 s floor of the time it ran, however long a
        // loaded machine made that; a tight loop makes thousands.
        const double ran = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The cast rounds down: a run of 0.25 s allows 2 + 2 = 4 snapshots.
        EXPECT_LE(snapshots.load(), 2 + static_cast<int>(ran / 0.1));
    }
    for (const double interval : {1e300, std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(interval);
        std::atomic<int> snapshots = 0;
        const auto start = std::chrono::steady_clock::now();
        {
            StateMirrorAutoTicker ticker("huge", interval, [&]() -> std::optional<ReflectedValue> {
                return reflect(Counter{++snapshots});
            });
            // This is twice the floor, so a huge interval that had overflowed into a short or
            // negative one would have time to show up as a second snapshot.
            std::this_thread::sleep_for(200ms);
        }
        EXPECT_EQ(snapshots.load(), 1) << "only the publication at creation";
        EXPECT_LT(std::chrono::steady_clock::now() - start, 30s) << "destruction does not wait out the interval";
    }
}

TEST_F(StateMirrorAutoTickerTest, StopFromTwoThreadsAtOnceJoinsTheTimerOnce)
{
    // Whether the two calls really overlap depends on timing, so the race is repeated. The 60 s
    // interval keeps the timer asleep, and each stop has to wake it.
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        StateMirrorAutoTicker ticker("race", 60, [] { return std::optional<ReflectedValue>(reflect(Counter{1})); });
        std::atomic<bool> go = false;
        const auto stopper = [&] {
            // Both threads spin on the flag so that they call stop as close together as possible.
            // Joining the same std::thread twice is an error, so only one of them may do it.
            while (!go) {
                std::this_thread::yield();
            }
            ticker.stop();
        };
        std::thread first(stopper);
        std::thread second(stopper);
        go = true;
        first.join();
        second.join();
        EXPECT_FALSE(ticker.isRunning());
    }
}

TEST_F(StateMirrorAutoTickerTest, RegistersClearingTheFileAtTermination)
{
    StateMirrorAutoTicker ticker("quitting", 60, [] { return std::optional<ReflectedValue>(reflect(Counter{1})); });
    // Stopping leaves the file in place and does not cancel the clearing: the registry still
    // removes the file when it is applied afterwards.
    ticker.stop();
    ASSERT_TRUE(std::filesystem::exists(mirrorFile("quitting")));
    TerminationRegistry::shared().applyAll();
    EXPECT_FALSE(std::filesystem::exists(mirrorFile("quitting")));
}

}  // namespace
