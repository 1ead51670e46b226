#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace CommandKit {

/// Delivers a running child's output to a callback as text, chunk by chunk and in order,
/// and closes the delivery exactly once, so that no text arrives after the completion.
/// Reads, deliveries and the completion run one at a time, in submission order, on a
/// worker thread owned by the lifecycle. Text is decoded as UTF-8 across chunks: a
/// character split between two reads arrives whole; invalid bytes become U+FFFD.
class StreamOutputLifecycle final {
public:
    using ReadBytes = std::function<std::string()>;
    using OutputHandler = std::function<void(const std::string&)>;
    using CompletionHandler = std::function<void(std::int32_t)>;

    explicit StreamOutputLifecycle(OutputHandler onOutput);
    /// Runs what is already queued, then stops the worker.
    ~StreamOutputLifecycle();
    StreamOutputLifecycle(const StreamOutputLifecycle&) = delete;
    StreamOutputLifecycle& operator=(const StreamOutputLifecycle&) = delete;

    /// Queues one read and the delivery of its text; ignored (the read never runs) once
    /// complete() was called. Any thread.
    void receive(ReadBytes read);

    /// Seals the lifecycle and queues the final read, its delivery and then the completion
    /// with the exit status. Only the first call counts. Any thread.
    void complete(std::int32_t exitStatus, ReadBytes finalRead, CompletionHandler completion);

private:
    struct Worker;
    // Shared with the worker thread, which outlives this object when the lifecycle is
    // destroyed from inside one of its own callbacks.
    std::shared_ptr<Worker> m_worker;
};

}  // namespace CommandKit
