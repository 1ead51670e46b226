#pragma once

#include "StateMirrorKit/StateReflection.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace StateMirrorKit {

/// Publishes a value's state map periodically. At creation it registers the termination
/// policy `clear` for the app (the file goes when the application quits), publishes once
/// on the creating thread, and starts a timer thread of its own that ticks every
/// `interval` seconds until `stop` or destruction. The interval is held between
/// `shortestInterval` (also for zero, a negative one or NaN: no tight rewrite loop) and
/// `longestInterval` (also for infinity: the wait cannot overflow the clock).
///
/// Each tick asks the snapshot for the value; none means nothing to publish this time
/// (the file stays as it is). The timer thread hands every tick to the dispatcher, which
/// runs it: by default right there on the timer thread; a GUI passes one that posts the
/// tick to its main thread, so the snapshot reads main-thread state only. A tick that
/// runs after `stop` does nothing.
class StateMirrorAutoTicker final {
public:
    using Snapshot = std::function<std::optional<ReflectedValue>()>;
    using Tick = std::function<void()>;
    using Dispatcher = std::function<void(Tick tick)>;

    static constexpr double shortestInterval = 0.1;
    static constexpr double longestInterval = 365.0 * 24 * 3600;

    StateMirrorAutoTicker(std::string app, double interval, Snapshot snapshot, Dispatcher dispatcher = {});
    /// Stops the timer and waits for its thread.
    ~StateMirrorAutoTicker();
    StateMirrorAutoTicker(const StateMirrorAutoTicker&) = delete;
    StateMirrorAutoTicker& operator=(const StateMirrorAutoTicker&) = delete;

    /// Stops the timer; no tick publishes afterwards. The termination policy stays. Safe
    /// from several threads at once: the timer thread is joined once.
    void stop();

    /// The period the timer runs with for an asked interval.
    [[nodiscard]] static double boundedInterval(double interval);
    [[nodiscard]] bool isRunning() const;

private:
    /// What a tick needs; shared with ticks still queued at a dispatcher, which may
    /// outlive the ticker.
    struct Shared {
        std::string app;
        Snapshot snapshot;
        std::atomic<bool> stopped = false;

        void publish() const;
    };

    std::shared_ptr<Shared> m_shared;
    std::mutex m_stopping;  ///< guards m_timer's join
    std::jthread m_timer;
    std::atomic<std::thread::id> m_timerThread;  ///< the timer thread, once started
};

}  // namespace StateMirrorKit
