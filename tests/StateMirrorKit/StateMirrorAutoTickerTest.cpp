#include "StateMirrorKit/StateMirrorAutoTicker.h"

#include "MirrorHome.h"

#include "StateMirrorKit/StateMirror.h"
#include "StateMirrorKit/TerminationRegistry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

namespace {

using namespace StateMirrorKit;
using namespace std::chrono_literals;

struct Counter {
    int value = 0;
    [[nodiscard]] std::vector<StateProperty> stateProperties() const { return {property("value", value)}; }
};

class StateMirrorAutoTickerTest : public MirrorHome {
protected:
    /// Waits up to two seconds for the condition.
    template <class Condition>
    static bool eventually(Condition condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + 2s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (condition()) {
                return true;
            }
            std::this_thread::sleep_for(5ms);
        }
        return condition();
    }
};

TEST_F(StateMirrorAutoTickerTest, PublishesAtCreationAndOnEveryTickThroughTheDispatcher)
{
    std::atomic<int> snapshots = 0;
    std::atomic<int> dispatched = 0;
    StateMirrorAutoTicker ticker(
        "ticker", 0.01,
        [&]() -> std::optional<ReflectedValue> { return reflect(Counter{++snapshots}); },
        [&](const StateMirrorAutoTicker::Tick& tick) {
            ++dispatched;
            tick();
        });
    EXPECT_EQ(StateMirror::read("ticker").state["value"], 1) << "published once on creation";
    EXPECT_EQ(dispatched.load(), 0) << "the first publication does not go through the dispatcher";
    ASSERT_TRUE(eventually([&] { return dispatched.load() >= 2; }));
    ASSERT_TRUE(eventually([&] { return StateMirror::read("ticker").state["value"].get<int>() >= 3; }));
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
        StateMirror::publishJSONObject("none", PlatformKit::JsonValue::parse(R"({"kept":true})"));
        ASSERT_TRUE(eventually([&] { return calls.load() >= 3; }));
    }
    EXPECT_EQ(StateMirror::read("none").state, PlatformKit::JsonValue::parse(R"({"kept":true})"));
}

TEST_F(StateMirrorAutoTickerTest, NothingIsWrittenAfterStopEvenByAQueuedTick)
{
    std::mutex lock;
    std::vector<StateMirrorAutoTicker::Tick> queued;
    StateMirrorAutoTicker ticker(
        "stopped", 0.01, [] { return std::optional<ReflectedValue>(reflect(Counter{7})); },
        [&](StateMirrorAutoTicker::Tick tick) {
            const std::lock_guard guard(lock);
            queued.push_back(std::move(tick));
        });
    ASSERT_TRUE(eventually([&] {
        const std::lock_guard guard(lock);
        return !queued.empty();
    }));
    ticker.stop();
    EXPECT_FALSE(ticker.isRunning());
    std::filesystem::remove(mirrorFile("stopped"));

    std::vector<StateMirrorAutoTicker::Tick> late;
    {
        const std::lock_guard guard(lock);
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

TEST_F(StateMirrorAutoTickerTest, RegistersClearingTheFileAtTermination)
{
    StateMirrorAutoTicker ticker("quitting", 60, [] { return std::optional<ReflectedValue>(reflect(Counter{1})); });
    ticker.stop();
    ASSERT_TRUE(std::filesystem::exists(mirrorFile("quitting")));
    TerminationRegistry::shared().applyAll();
    EXPECT_FALSE(std::filesystem::exists(mirrorFile("quitting")));
}

}  // namespace
