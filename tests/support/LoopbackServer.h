#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace TestSupport {

/// One request as the server saw it.
struct RecordedRequest {
    std::string method{};
    std::string path{};   ///< percent-decoded, without the query
    std::string query{};  ///< raw query text, without "?"
    std::map<std::string, std::string> headers{};  ///< names lower-cased
    std::string body{};
};

/// One scripted reply. Every field has a default, so designated initializers may name
/// only what matters: ScriptedReply{.status = 503, .body = "busy"}.
struct ScriptedReply {
    int status = 200;
    std::string body{};
    std::string contentType = "application/json";  ///< empty: no Content-Type header
    std::map<std::string, std::string> headers{};
    std::chrono::milliseconds delay{0};  ///< wait before answering; a stopping server cuts it short
    /// When not zero, the body goes out one byte at a time with this pause before each
    /// (its length announced up front), until it is all sent or the client is gone.
    std::chrono::milliseconds trickle{0};
};

/// A delay no time-out of a test comes near: the reply only ends when the server stops,
/// so a test of a time-out or a stop has no other way out than the one it checks.
inline constexpr std::chrono::milliseconds neverAnswers = std::chrono::hours(1);

/// An HTTP server on 127.0.0.1 with an ephemeral port, for tests that need the store
/// or the update CDN. Replies are scripted per method and path (the decoded path, without
/// the query): a queue of replies is used in order and its last reply repeats; a handler
/// may compute the reply instead (it runs on a server thread). A later reply() or handle()
/// for the same method and path replaces the earlier script. Unscripted paths answer 404,
/// a handler that throws answers 500. Every request is recorded on arrival, before any
/// delay. Methods: GET, HEAD (scripted as "HEAD"), POST, PUT, PATCH, DELETE, OPTIONS.
/// Each connection serves one request ("Connection: close"), so stopping never waits
/// for an idle client. Every connection is served at once (hundreds of delayed replies
/// overlap), so tests can measure concurrent clients.
class LoopbackServer final {
public:
    LoopbackServer();
    ~LoopbackServer();  ///< stops the server and joins its thread
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    /// Starts workers until `count` connections can be served at once without starting
    /// a thread, and waits until they are ready: a burst measured from then on is not held
    /// up by the server's own start-up.
    void reserveWorkers(std::size_t count);

    [[nodiscard]] int port() const;
    /// "http://127.0.0.1:<port>" (no trailing slash).
    [[nodiscard]] std::string baseURL() const;

    void reply(const std::string& method, const std::string& path, std::vector<ScriptedReply> replies);
    void reply(const std::string& method, const std::string& path, ScriptedReply reply);
    void handle(const std::string& method, const std::string& path,
                std::function<ScriptedReply(const RecordedRequest&)> handler);

    [[nodiscard]] std::vector<RecordedRequest> requests() const;
    [[nodiscard]] std::vector<RecordedRequest> requests(const std::string& path) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace TestSupport
