#include "CommandKit/StreamOutputLifecycle.h"

#include "PlatformKit/Text.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

using namespace CommandKit;

// The serial queue: jobs run one at a time, in submission order, on one thread.
struct StreamOutputLifecycle::Worker {
    explicit Worker(OutputHandler handler) : onOutput(std::move(handler)) {}

    void runJobs()
    {
        std::unique_lock guard(lock);
        for (;;) {
            wake.wait(guard, [this] { return !jobs.empty() || stopping; });
            if (jobs.empty())
                return;
            std::function<void()> job = std::move(jobs.front());
            jobs.pop_front();
            guard.unlock();
            try {
                job();
            } catch (...) {
                // A failing read or callback loses its own chunk, not the ones after it.
            }
            guard.lock();
        }
    }

    void deliver(std::string_view bytes, bool isFinal)
    {
        std::string text = decoder.feed(bytes);
        if (isFinal)
            text += decoder.finish();
        if (!text.empty())
            onOutput(text);
    }

    // Guards `sealed`, `stopping` and `jobs`, so that a job submitted before the seal is
    // queued before the final one.
    std::mutex lock;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    bool sealed = false;
    bool stopping = false;

    // Used on the worker thread only.
    OutputHandler onOutput;
    PlatformKit::Utf8StreamDecoder decoder;
    std::thread thread;
};

StreamOutputLifecycle::StreamOutputLifecycle(OutputHandler onOutput)
    : m_worker(std::make_shared<Worker>(std::move(onOutput)))
{
    m_worker->thread = std::thread([worker = m_worker] { worker->runJobs(); });
}

StreamOutputLifecycle::~StreamOutputLifecycle()
{
    {
        const std::lock_guard guard(m_worker->lock);
        m_worker->stopping = true;
    }
    m_worker->wake.notify_one();
    if (m_worker->thread.get_id() == std::this_thread::get_id())
        m_worker->thread.detach();  // destroyed from its own callback; the thread keeps the worker alive
    else
        m_worker->thread.join();
}

void StreamOutputLifecycle::receive(ReadBytes read)
{
    // Once the job is queued, a callback may destroy this object: after the unlock only
    // the copy is used, and it keeps the worker alive for the notify.
    const std::shared_ptr<Worker> shared = m_worker;
    {
        const std::lock_guard guard(m_worker->lock);
        if (m_worker->sealed)
            return;
        m_worker->jobs.push_back([worker = m_worker.get(), read = std::move(read)] {
            const std::string bytes = read();
            if (!bytes.empty())
                worker->deliver(bytes, false);
        });
    }
    shared->wake.notify_one();
}

void StreamOutputLifecycle::complete(std::int32_t exitStatus, ReadBytes finalRead, CompletionHandler completion)
{
    // As in receive(): the completion may destroy this object before the notify.
    const std::shared_ptr<Worker> shared = m_worker;
    {
        const std::lock_guard guard(m_worker->lock);
        if (m_worker->sealed)
            return;
        m_worker->sealed = true;
        m_worker->jobs.push_back([worker = m_worker.get(), exitStatus, finalRead = std::move(finalRead),
                                  completion = std::move(completion)] {
            std::string bytes;
            try {
                bytes = finalRead();
            } catch (...) {
                // The completion still runs: callers wait for it.
            }
            try {
                worker->deliver(bytes, true);
            } catch (...) {
                // Nor a failing callback: only the final text is lost.
            }
            completion(exitStatus);
        });
    }
    shared->wake.notify_one();
}
