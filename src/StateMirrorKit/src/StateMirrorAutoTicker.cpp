#include "StateMirrorKit/StateMirrorAutoTicker.h"

#include "StateMirrorKit/StateMirror.h"
#include "StateMirrorKit/TerminationPolicy.h"

#include "PlatformKit/Sleep.h"

#include <chrono>

using namespace StateMirrorKit;

void StateMirrorAutoTicker::Shared::publish() const
{
    if (stopped.load()) {
        return;
    }
    try {
        if (const std::optional<ReflectedValue> value = snapshot()) {
            StateMirror::autoPublish(app, *value);
        }
    } catch (...) {
        // A failing snapshot costs this tick only.
    }
}

StateMirrorAutoTicker::StateMirrorAutoTicker(std::string app, double interval, Snapshot snapshot, Dispatcher dispatcher)
    : m_shared(std::make_shared<Shared>())
{
    m_shared->app = std::move(app);
    m_shared->snapshot = std::move(snapshot);
    StateMirror::onTerminate(m_shared->app, StateMirror::TerminationPolicy::clear());
    m_shared->publish();

    if (!dispatcher) {
        dispatcher = [](const Tick& tick) { tick(); };
    }
    const std::chrono::duration<double> period(interval > 0 ? interval : 0);
    m_timer = std::jthread([shared = m_shared, period, dispatch = std::move(dispatcher)](std::stop_token stop) {
        while (PlatformKit::interruptibleSleep(period, stop)) {
            if (shared->stopped.load()) {
                return;
            }
            try {
                dispatch([shared] { shared->publish(); });
            } catch (...) {
                // A dispatcher that refuses a tick loses that tick only.
            }
        }
    });
}

StateMirrorAutoTicker::~StateMirrorAutoTicker()
{
    stop();
}

void StateMirrorAutoTicker::stop()
{
    m_shared->stopped.store(true);
    if (m_timer.joinable()) {
        m_timer.request_stop();
        if (m_timer.get_id() != std::this_thread::get_id()) {
            m_timer.join();
        } else {
            m_timer.detach();
        }
    }
}

bool StateMirrorAutoTicker::isRunning() const
{
    return !m_shared->stopped.load();
}
