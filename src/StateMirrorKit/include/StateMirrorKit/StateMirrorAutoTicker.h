#pragma once

#include "StateMirrorKit/StateReflection.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace StateMirrorKit {

/// Publishes a value's state map periodically. At creation it registers the termination
/// policy `clear` for the app (the file goes when the application quits), publishes once
/// on the creating thread, and starts a timer thread of its own that ticks every
/// `interval` seconds until `stop` or destruction.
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

    StateMirrorAutoTicker(std::string app, double interval, Snapshot snapshot, Dispatcher dispatcher = {});
    /// Stops the timer and waits for its thread.
    ~StateMirrorAutoTicker();
    StateMirrorAutoTicker(const StateMirrorAutoTicker&) = delete;
    StateMirrorAutoTicker& operator=(const StateMirrorAutoTicker&) = delete;

    /// Stops the timer; no tick publishes afterwards. The termination policy stays.
    void stop();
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
    std::jthread m_timer;
};

}  // namespace StateMirrorKit
