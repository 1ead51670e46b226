#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

/// Short messages between processes of the same user over a Unix-domain socket.
namespace PlatformKit::LocalSocket {

/// A folder for the user's sockets: XDG_RUNTIME_DIR when set, else a folder of our own
/// in the temporary folder (temporaryDirectory()) named after the user id, created with
/// mode 0700 in the folder that openHoldingFolder takes. Absent when that folder cannot be
/// made (the temporary folder is gone, or refused: others could move our names there) or
/// exists but is not ours or is open to others (it is not used then).
[[nodiscard]] std::optional<std::string> userRuntimeFolder(std::string_view ownFolderPrefix);

/// What sending found.
enum class SendResult {
    delivered,    ///< someone listened and took the message
    noListener,   ///< nothing at the path, or nobody accepts there (a stale socket)
};

/// Connects to the socket at `path`, writes the message and closes. An empty message
/// only finds out whether someone listens.
[[nodiscard]] SendResult send(const std::string& path, std::string_view message);

/// Listens at `path` while it lives and hands each message (what a peer wrote before
/// closing, at most 4 KiB) to the handler, on a thread of its own. Only peers of this
/// user id are heard; an empty message (a peer that only looks whether someone
/// listens) is not handed on. A stale socket file at the path is replaced; a live listener
/// there makes the server not listening. The socket file is removed on destruction while
/// it is still the one this server made (another server's file that replaced it stays).
class Server final {
public:
    Server(std::string path, std::function<void(const std::string&)> handler);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    [[nodiscard]] bool isListening() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace PlatformKit::LocalSocket
