/*
 * Checks named notices sent over a D-Bus session bus: post() sends one, and a Subscription runs
 * its callback for notices of its own name. Callbacks count into a Heard object, which the test
 * waits on.
 */
#include "PlatformKit/SessionSignal.h"

#include "PrivateSessionBus.h"
#include "TempHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

using namespace PlatformKit;
using TestSupport::PrivateSessionBus;
using TestSupport::TempHome;

namespace {

/// Counts what a subscription hears, for waiting on it.
class Heard final {
public:
    void add()
    {
        std::lock_guard lock(m_mutex);
        ++m_count;
        m_changed.notify_all();
    }
    // Returns the count as it stands when the target is reached or the limit runs out, so a caller
    // can also use it to show that nothing came.
    int waitFor(int count, std::chrono::milliseconds limit)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, limit, [&] { return m_count >= count; });
        return m_count;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_count = 0;
};

}  // namespace

TEST(SessionSignalTest, ANoticeReachesListenersOfItsNameOnly)
{
    TempHome home;
    PrivateSessionBus bus(home);
    if (!bus.isRunning()) {
        GTEST_SKIP() << "dbus-daemon did not start";
    }
    // Declared before the subscriptions, so the counters are destroyed after the callbacks that
    // refer to them.
    Heard wanted;
    Heard other;
    SessionSignal::Subscription listener("net.kelvane.test.didChange", [&] { wanted.add(); });
    SessionSignal::Subscription bystander("net.kelvane.test.other", [&] { other.add(); });
    ASSERT_TRUE(listener.isListening());

    EXPECT_TRUE(SessionSignal::post("net.kelvane.test.didChange"));
    EXPECT_TRUE(SessionSignal::post("net.kelvane.test.didChange"));
    EXPECT_EQ(wanted.waitFor(2, std::chrono::seconds(60)), 2);
    // Silence can only be shown by waiting, so a passing run spends the full 200 ms here.
    EXPECT_EQ(other.waitFor(1, std::chrono::milliseconds(200)), 0);
}

TEST(SessionSignalTest, WithoutASessionBusNothingIsSentOrHeard)
{
    TempHome home;
    home.setEnv("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    // D-Bus clients may look for a bus socket in this folder when no address is set, so it must
    // point nowhere too.
    home.setEnv("XDG_RUNTIME_DIR", home.file("no-runtime"));
    SessionSignal::Subscription listener("net.kelvane.test.didChange", [] {});
    EXPECT_FALSE(listener.isListening());
    EXPECT_FALSE(SessionSignal::post("net.kelvane.test.didChange"));
}
