#pragma once

#include <QThreadPool>

#include <atomic>
#include <functional>
#include <stop_token>

namespace Dorvale {

/// The worker threads that fetch hero pictures: at most `limit` fetches run at once and
/// the rest wait their turn, so a catalogue of hundreds of products neither floods the
/// store with requests nor takes every worker from the model's other operations.
/// Destroying the queue drops the fetches that have not started, asks the running ones
/// to stop and waits for them.
class HeroFetchQueue final {
public:
    /// A fetch; it should give up early once `stop` is requested.
    using Fetch = std::function<void(std::stop_token stop)>;

    /// Six: the browsers' number of connections per host.
    static constexpr int defaultLimit = 6;

    explicit HeroFetchQueue(int limit = defaultLimit);
    ~HeroFetchQueue();
    HeroFetchQueue(const HeroFetchQueue&) = delete;
    HeroFetchQueue& operator=(const HeroFetchQueue&) = delete;

    void start(Fetch fetch);
    /// Waits until every queued fetch has run.
    void waitForDone();

    [[nodiscard]] int limit() const;
    /// Fetches running now.
    [[nodiscard]] int running() const { return m_running.load(); }
    /// The most fetches that ever ran at once.
    [[nodiscard]] int peakRunning() const { return m_peak.load(); }

private:
    std::stop_source m_stop;
    std::atomic<int> m_running{0};
    std::atomic<int> m_peak{0};
    // Last: destroyed first, while the counters and the stop source still live.
    QThreadPool m_pool;
};

}  // namespace Dorvale
