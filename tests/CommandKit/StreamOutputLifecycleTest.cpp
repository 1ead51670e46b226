/*
 * Checks how StreamOutputLifecycle orders its work. receive submits a read whose text goes to the
 * output handler, and complete submits the final read and then reports the status once. The call
 * to complete seals the object, so whatever is submitted later is dropped without being run. Since
 * handlers run on a worker thread, Recorder gathers their calls under a lock and the tests wait
 * for the completion, or for the destructor, before they compare. The last tests destroy the
 * object from within its own handlers.
 */
#include "CommandKit/StreamOutputLifecycle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace CommandKit;

namespace {

// Records every delivery and the completion, in the order the lifecycle made them.
class Recorder {
public:
    // The handlers refer to this recorder, so it must outlive the lifecycle; the tests declare it
    // first.
    StreamOutputLifecycle::OutputHandler output()
    {
        return [this](const std::string& text) {
            const std::lock_guard guard(m_lock);
            m_events.push_back(text);
        };
    }
    StreamOutputLifecycle::CompletionHandler completion()
    {
        return [this](std::int32_t status) {
            {
                const std::lock_guard guard(m_lock);
                m_events.push_back("<completed " + std::to_string(status) + ">");
            }
            // Set after the event is recorded and the lock released, so a waiting test finds the
            // event in place. A promise can be fulfilled only once.
            m_completed.set_value();
        };
    }
    // The limit turns a lost completion into a failure instead of a hang.
    void waitForCompletion() { ASSERT_EQ(m_completedFuture.wait_for(std::chrono::seconds(60)), std::future_status::ready); }
    std::vector<std::string> events()
    {
        // Returns a copy, so the caller can compare without holding the lock.
        const std::lock_guard guard(m_lock);
        return m_events;
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_events;
    std::promise<void> m_completed;
    // Must be declared after m_completed, because members are initialised in order of declaration
    // and this one is taken from it.
    std::future<void> m_completedFuture = m_completed.get_future();
};

// A read is a function that the lifecycle calls when its turn comes. The value is captured by
// copy, so it does not depend on the caller's string.
StreamOutputLifecycle::ReadBytes bytes(std::string value)
{
    return [value] { return value; };
}

TEST(StreamOutputLifecycleTest, DeliversChunksInOrderThenCompletesOnce)
{
    Recorder recorder;
    std::vector<std::string> expected;
    {
        StreamOutputLifecycle lifecycle(recorder.output());
        for (int i = 0; i < 50; ++i) {
            lifecycle.receive(bytes("chunk " + std::to_string(i)));
            expected.push_back("chunk " + std::to_string(i));
        }
        lifecycle.receive(bytes(""));  // no bytes: no delivery
        // The text of the final read is delivered like any other chunk, ahead of the completion.
        lifecycle.complete(7, bytes("last"), recorder.completion());
        recorder.waitForCompletion();
    }
    expected.push_back("last");
    expected.push_back("<completed 7>");
    EXPECT_EQ(recorder.events(), expected);
}

TEST(StreamOutputLifecycleTest, SealedLifecycleRunsNothingMore)
{
    Recorder recorder;
    // Atomic because a read or completion, if it ran, would do so on the worker thread.
    std::atomic<bool> lateReadRan = false;
    std::atomic<bool> secondCompletionRan = false;
    {
        StreamOutputLifecycle lifecycle(recorder.output());
        lifecycle.complete(0, bytes(""), recorder.completion());
        // Submitted after complete has returned, whether or not the worker has got to the final
        // read yet. Sealing therefore depends on the order of the calls, not on the worker's
        // progress.
        lifecycle.receive([&] {
            lateReadRan = true;
            return std::string("late");
        });
        lifecycle.complete(1, [&] {
            lateReadRan = true;
            return std::string("second final");
        }, [&](std::int32_t) { secondCompletionRan = true; });
    }  // the destructor runs whatever was queued
    EXPECT_FALSE(lateReadRan);
    EXPECT_FALSE(secondCompletionRan);
    EXPECT_EQ(recorder.events(), std::vector<std::string>{"<completed 0>"});
}

TEST(StreamOutputLifecycleTest, CharacterSplitBetweenReadsArrivesWhole)
{
    Recorder recorder;
    {
        StreamOutputLifecycle lifecycle(recorder.output());
        // The two bytes of the unfinished character are held back until the next read brings AC;
        // decoding each read alone would give replacement characters instead.
        lifecycle.receive(bytes("price \xE2\x82"));  // '€' is E2 82 AC
        lifecycle.receive(bytes("\xAC, 한"));
        lifecycle.receive(bytes("\xEA"));            // a lone first byte of '글' (EA B8 80) ...
        lifecycle.receive(bytes("\xB8\x80 ok \xFF"));  // ... completed here; FF is invalid anywhere
        lifecycle.complete(0, bytes("\xF0\x9F"), recorder.completion());  // cut off at the end
        recorder.waitForCompletion();
    }
    std::string text;
    for (const std::string& event : recorder.events())
        text += event;
    // The first replacement character comes from the invalid FF, the second from F0 9F, which
    // begins a four-byte character that never ends.
    EXPECT_EQ(text, "price €, 한글 ok \uFFFD\uFFFD<completed 0>");
}

TEST(StreamOutputLifecycleTest, NothingIsDeliveredAfterTheCompletion)
{
    Recorder recorder;
    {
        StreamOutputLifecycle lifecycle(recorder.output());
        std::vector<std::jthread> feeders;
        // The feeders submit up to 1200 reads while the main thread seals the lifecycle. How many
        // get in before the seal varies, so only the order of the events is checked, not their
        // number.
        for (int t = 0; t < 4; ++t) {
            feeders.emplace_back([&lifecycle] {
                for (int i = 0; i < 300; ++i)
                    lifecycle.receive(bytes("x"));
            });
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        lifecycle.complete(0, bytes("final"), recorder.completion());
        feeders.clear();  // joins: the feeders keep receiving after the seal
    }
    const std::vector<std::string> events = recorder.events();
    // Guards the index size() - 2 below, which would wrap around with fewer than two events.
    ASSERT_GE(events.size(), 2U);
    EXPECT_EQ(events.back(), "<completed 0>");
    EXPECT_EQ(events[events.size() - 2], "final");
    for (std::size_t i = 0; i + 2 < events.size(); ++i)
        EXPECT_EQ(events[i], "x");
}

TEST(StreamOutputLifecycleTest, FailingFinalReadOrDeliveryStillCompletes)
{
    struct Case {
        const char* name;
        bool readThrows;
        bool outputThrows;
    };
    for (const Case& c : {Case{"read", true, false}, Case{"output handler", false, true}}) {
        SCOPED_TRACE(c.name);
        Recorder recorder;
        // This handler records nothing, so the completion is the only event expected in both
        // cases. Neither failure changes the reported status of 5.
        StreamOutputLifecycle lifecycle([&c](const std::string&) {
            if (c.outputThrows)
                throw std::runtime_error("handler failed");
        });
        lifecycle.complete(5, [&c] {
            if (c.readThrows)
                throw std::runtime_error("read failed");
            return std::string("tail");
        }, recorder.completion());
        recorder.waitForCompletion();
        EXPECT_EQ(recorder.events(), std::vector<std::string>{"<completed 5>"});
    }
}

// Repeated: the worker may run the job before the submitting call has returned.
TEST(StreamOutputLifecycleTest, MayBeDestroyedFromItsOwnCompletion)
{
    for (int run = 0; run < 200; ++run) {
        std::promise<void> destroyed;
        auto lifecycle = std::make_unique<StreamOutputLifecycle>([](const std::string&) {});
        // The completion may reset the unique_ptr on the worker while this thread is still inside
        // complete, so the call goes through a plain pointer taken beforehand.
        StreamOutputLifecycle* raw = lifecycle.get();
        raw->complete(0, bytes("x"), [&lifecycle, &destroyed](std::int32_t) {
            lifecycle.reset();
            // Set after the reset, so the wait below succeeds only once the destructor has
            // returned.
            destroyed.set_value();
        });
        ASSERT_EQ(destroyed.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
    }
}

TEST(StreamOutputLifecycleTest, MayBeDestroyedFromItsOwnOutputHandler)
{
    for (int run = 0; run < 200; ++run) {
        std::promise<void> destroyed;
        // Declared before it is assigned, because the handler needs a reference to it.
        std::unique_ptr<StreamOutputLifecycle> lifecycle;
        lifecycle = std::make_unique<StreamOutputLifecycle>([&lifecycle, &destroyed](const std::string&) {
            // Runs the destructor on the worker thread, inside the handler being called. A
            // destructor that waited here for the worker to finish would wait for itself, and the
            // 60 s limit would report it.
            lifecycle.reset();
            destroyed.set_value();
        });
        lifecycle->receive(bytes("x"));
        ASSERT_EQ(destroyed.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
    }
}

}  // namespace
