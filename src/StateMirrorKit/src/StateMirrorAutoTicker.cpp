#include "StateMirrorKit/StateMirrorAutoTicker.h"

#include "StateMirrorKit/StateMirror.h"
#include "StateMirrorKit/TerminationPolicy.h"

#include "PlatformKit/Sleep.h"

#include <algorithm>
#include <chrono>
#include <cmath>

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
    const std::chrono::duration<double> period(boundedInterval(interval));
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
    m_timerThread.store(m_timer.get_id());
}

StateMirrorAutoTicker::~StateMirrorAutoTicker()
{
    m_shared->stopped.store(true);
    const std::lock_guard guard(m_stopping);
    if (m_timer.joinable()) {
        m_timer.request_stop();
        // A tick that destroys its own ticker cannot wait for itself.
        if (std::this_thread::get_id() == m_timerThread.load()) {
            m_timer.detach();
        } else {
            m_timer.join();
        }
    }
}

double StateMirrorAutoTicker::boundedInterval(double interval)
{
    if (std::isnan(interval)) {
        return shortestInterval;
    }
    return std::clamp(interval, shortestInterval, longestInterval);
}

void StateMirrorAutoTicker::stop()
{
    m_shared->stopped.store(true);
    if (std::this_thread::get_id() == m_timerThread.load()) {
        // A tick that stops its ticker: the loop ends after it; whoever destroys the
        // ticker joins. Waiting for the lock here could wait for a join of this thread.
        m_timer.get_stop_source().request_stop();
        return;
    }
    const std::lock_guard guard(m_stopping);
    if (m_timer.joinable()) {
        m_timer.request_stop();
        m_timer.join();
    }
}

bool StateMirrorAutoTicker::isRunning() const
{
    return !m_shared->stopped.load();
}
