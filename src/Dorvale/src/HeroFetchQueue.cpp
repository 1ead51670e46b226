#include "Dorvale/HeroFetchQueue.h"

#include <exception>

using namespace Dorvale;

HeroFetchQueue::HeroFetchQueue(int limit)
{
    m_pool.setMaxThreadCount(limit);
}

HeroFetchQueue::~HeroFetchQueue()
{
    // Dropped first, so no waiting fetch starts when a running one gives up.
    m_pool.clear();
    m_stop.request_stop();
    m_pool.waitForDone();
}

void HeroFetchQueue::start(Fetch fetch)
{
    m_pool.start([this, fetch = std::move(fetch)] {
        const int now = ++m_running;
        int peak = m_peak.load();
        while (now > peak && !m_peak.compare_exchange_weak(peak, now)) {
        }
        try {
            fetch(m_stop.get_token());
        } catch (const std::exception&) {
            // A picture that cannot be had is only a missing picture; the fetch itself
            // reports what the model needs to know.
        }
        --m_running;
    });
}

void HeroFetchQueue::waitForDone()
{
    m_pool.waitForDone();
}

int HeroFetchQueue::limit() const
{
    return m_pool.maxThreadCount();
}
