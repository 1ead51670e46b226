#include "LoopbackServer.h"

#include <httplib.h>

#include <sys/socket.h>

#include <cctype>
#include <condition_variable>
#include <deque>
#include <exception>
#include <optional>
#include <stdexcept>
#include <thread>

using namespace TestSupport;

namespace {

// Every path, including ones whose decoded form holds a line break.
constexpr const char* anyPath = "[\\s\\S]*";

std::string lowercased(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

RecordedRequest record(const httplib::Request& request)
{
    RecordedRequest recorded;
    recorded.method = request.method;
    recorded.path = request.path;
    if (const auto mark = request.target.find('?'); mark != std::string::npos)
        recorded.query = request.target.substr(mark + 1);
    for (const auto& [name, value] : request.headers) {
        // A repeated header is kept as one comma-separated value, as HTTP defines it.
        auto [entry, inserted] = recorded.headers.try_emplace(lowercased(name), value);
        if (!inserted)
            entry->second += ", " + value;
    }
    recorded.body = request.body;
    return recorded;
}

void apply(const ScriptedReply& reply, httplib::Response& response)
{
    response.status = reply.status;
    for (const auto& [name, value] : reply.headers)
        response.set_header(name, value);
    if (reply.contentType.empty())
        response.body = reply.body;
    else
        response.set_content(reply.body, reply.contentType.c_str());
}

// Serves every connection at once: a worker is added whenever no idle one is left, so
// hundreds of slow replies overlap instead of queueing behind a fixed pool. Workers stay
// for the next connection until the server stops.
class ElasticPool final {
public:
    ~ElasticPool() { shutdown(); }

    // Starts workers until there are `count`, and waits until they have all started.
    void reserve(std::size_t count)
    {
        std::unique_lock lock(m_lock);
        while (m_workers.size() < count)
            m_workers.emplace_back([this] { work(); });
        m_started.wait(lock, [&] { return m_running >= count || m_stopping; });
    }

    void enqueue(std::function<void()> task)
    {
        const std::lock_guard guard(m_lock);
        m_tasks.push_back(std::move(task));
        if (m_tasks.size() > m_idle) {
            m_workers.emplace_back([this] { work(); });
        } else {
            m_wake.notify_one();
        }
    }

    void shutdown()
    {
        {
            const std::lock_guard guard(m_lock);
            m_stopping = true;
        }
        m_wake.notify_all();
        for (std::thread& worker : m_workers) {
            if (worker.joinable())
                worker.join();
        }
    }

private:
    void work()
    {
        // A new thread's first allocations set up its share of the allocator, which under
        // load takes long enough to show in a burst; done here, reserveWorkers() leaves
        // nothing of it for the connections.
        {
            const std::string warmUp(std::size_t{1} << 20, ' ');
            (void)warmUp;
        }
        std::unique_lock lock(m_lock);
        ++m_running;
        m_started.notify_all();
        while (true) {
            ++m_idle;
            m_wake.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
            --m_idle;
            if (m_tasks.empty())
                return;  // stopping, nothing left to serve
            std::function<void()> task = std::move(m_tasks.front());
            m_tasks.pop_front();
            lock.unlock();
            task();
            lock.lock();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_started;  // a worker has started, for reserve()
    std::size_t m_running = 0;
    std::deque<std::function<void()>> m_tasks;
    std::size_t m_idle = 0;
    bool m_stopping = false;
    std::vector<std::thread> m_workers;  // joined by shutdown(), which the server calls as it stops
};

// What the library owns and deletes: hands every connection to the server's own pool.
class PoolQueue final : public httplib::TaskQueue {
public:
    explicit PoolQueue(ElasticPool& pool) : m_pool(pool) {}
    void enqueue(std::function<void()> task) override { m_pool.enqueue(std::move(task)); }
    void shutdown() override { m_pool.shutdown(); }

private:
    ElasticPool& m_pool;
};

}  // namespace

struct LoopbackServer::Impl {
    struct Script {
        std::deque<ScriptedReply> replies;  // the last one repeats
        std::function<ScriptedReply(const RecordedRequest&)> handler;
    };

    // The reply for this request; the queue advances under the lock.
    std::optional<ScriptedReply> next(const RecordedRequest& request)
    {
        std::function<ScriptedReply(const RecordedRequest&)> handler;
        {
            const std::lock_guard guard(lock);
            recorded.push_back(request);
            const auto script = scripts.find(request.method + " " + request.path);
            if (script == scripts.end())
                return std::nullopt;
            if (!script->second.handler) {
                ScriptedReply reply = script->second.replies.front();
                if (script->second.replies.size() > 1)
                    script->second.replies.pop_front();
                return reply;
            }
            handler = script->second.handler;
        }
        // Outside the lock: a handler may take its time or look at requests().
        return handler(request);
    }

    void serve(const httplib::Request& request, httplib::Response& response)
    {
        ScriptedReply reply;
        try {
            const std::optional<ScriptedReply> scripted = next(record(request));
            if (!scripted) {
                response.status = 404;
                response.set_content("not scripted: " + request.method + " " + request.path, "text/plain");
                return;
            }
            reply = *scripted;
        } catch (const std::exception& error) {
            response.status = 500;
            response.set_content(std::string("test handler failed: ") + error.what(), "text/plain");
            return;
        }
        if (reply.delay.count() > 0)
            waitUnlessStopping(reply.delay);
        apply(reply, response);
        if (reply.trickle.count() > 0)
            trickle(reply, response);
    }

    // A stopping server cuts a delay short, so a test may script a reply that never comes
    // (a delay far beyond any time-out) and still end at once.
    void waitUnlessStopping(std::chrono::milliseconds delay)
    {
        std::unique_lock guard(lock);
        stoppingChanged.wait_for(guard, delay, [this] { return stopping; });
    }

    void stop()
    {
        {
            const std::lock_guard guard(lock);
            stopping = true;
        }
        stoppingChanged.notify_all();
        server.stop();
    }

    void trickle(const ScriptedReply& reply, httplib::Response& response)
    {
        response.body.clear();
        response.set_content_provider(
            reply.body.size(), reply.contentType.empty() ? "application/octet-stream" : reply.contentType.c_str(),
            [this, body = reply.body, pause = reply.trickle](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                std::this_thread::sleep_for(pause);
                // A client that has gone makes the write fail; a stopping server ends it too.
                return server.is_running() && sink.is_writable() && sink.write(body.data() + offset, 1);
            });
    }

    ElasticPool pool;  // outlives the server, which hands it connections
    httplib::Server server;
    std::thread thread;
    int port = 0;

    mutable std::mutex lock;
    std::map<std::string, Script> scripts;
    std::vector<RecordedRequest> recorded;
    bool stopping = false;
    std::condition_variable stoppingChanged;
};

LoopbackServer::LoopbackServer()
    : m_impl(std::make_unique<Impl>())
{
    Impl& impl = *m_impl;
    const httplib::Server::Handler handler = [&impl](const httplib::Request& request, httplib::Response& response) {
        impl.serve(request, response);
    };
    impl.server.Get(anyPath, handler);
    impl.server.Post(anyPath, handler);
    impl.server.Put(anyPath, handler);
    impl.server.Patch(anyPath, handler);
    impl.server.Delete(anyPath, handler);
    impl.server.Options(anyPath, handler);
    // One request per connection: a client that keeps its connection open would
    // otherwise hold the server's shutdown for the keep-alive time-out.
    impl.server.set_keep_alive_max_count(1);
    impl.server.new_task_queue = [&impl] { return new PoolQueue(impl.pool); };
    int listening = -1;
    impl.server.set_socket_options([&listening](int socket) {
        httplib::default_socket_options(socket);
        listening = socket;
    });

    impl.port = impl.server.bind_to_any_port("127.0.0.1");
    if (impl.port <= 0)
        throw std::runtime_error("LoopbackServer: cannot bind 127.0.0.1");
    // The library listens with a backlog of 5; hundreds of clients connecting at once
    // would see their connections dropped and retried a second later.
    if (::listen(listening, SOMAXCONN) != 0)
        throw std::runtime_error("LoopbackServer: cannot widen the listen backlog");
    impl.thread = std::thread([&impl] { impl.server.listen_after_bind(); });
    // The socket already listens; wait for the accept loop so that stop() finds it.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!impl.server.is_running()) {
        if (std::chrono::steady_clock::now() > giveUp) {
            impl.server.stop();
            impl.thread.detach();
            throw std::runtime_error("LoopbackServer: the server did not start");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

LoopbackServer::~LoopbackServer()
{
    m_impl->stop();
    if (m_impl->thread.joinable())
        m_impl->thread.join();
}

void LoopbackServer::reserveWorkers(std::size_t count)
{
    m_impl->pool.reserve(count);
}

int LoopbackServer::port() const
{
    return m_impl->port;
}

std::string LoopbackServer::baseURL() const
{
    return "http://127.0.0.1:" + std::to_string(m_impl->port);
}

void LoopbackServer::reply(const std::string& method, const std::string& path, std::vector<ScriptedReply> replies)
{
    if (replies.empty())
        throw std::invalid_argument("LoopbackServer::reply: no replies for " + method + " " + path);
    const std::lock_guard guard(m_impl->lock);
    m_impl->scripts[method + " " + path] = {std::deque<ScriptedReply>(replies.begin(), replies.end()), {}};
}

void LoopbackServer::reply(const std::string& method, const std::string& path, ScriptedReply reply)
{
    this->reply(method, path, std::vector<ScriptedReply>{std::move(reply)});
}

void LoopbackServer::handle(const std::string& method, const std::string& path,
                            std::function<ScriptedReply(const RecordedRequest&)> handler)
{
    const std::lock_guard guard(m_impl->lock);
    m_impl->scripts[method + " " + path] = {{}, std::move(handler)};
}

std::vector<RecordedRequest> LoopbackServer::requests() const
{
    const std::lock_guard guard(m_impl->lock);
    return m_impl->recorded;
}

std::vector<RecordedRequest> LoopbackServer::requests(const std::string& path) const
{
    const std::lock_guard guard(m_impl->lock);
    std::vector<RecordedRequest> matching;
    for (const RecordedRequest& request : m_impl->recorded) {
        if (request.path == path)
            matching.push_back(request);
    }
    return matching;
}
