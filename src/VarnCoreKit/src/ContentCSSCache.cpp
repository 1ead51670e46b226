#include "VarnCoreKit/ContentCSSCache.h"

using namespace VarnCoreKit;

std::string ContentCSSCache::value(const std::function<std::string()>& fetch)
{
    std::packaged_task<std::string()> task;
    std::shared_future<std::string> answer;
    {
        const std::lock_guard lock(m_mutex);
        if (!m_task) {
            task = std::packaged_task<std::string()>(fetch);
            m_task = task.get_future().share();
        }
        answer = *m_task;
    }
    // The first caller runs the fetch outside the lock; the others wait on its answer.
    if (task.valid()) {
        task();
    }
    return answer.get();
}
