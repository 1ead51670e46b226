#include "PlatformKit/LocalSocket.h"

#include "PlatformKit/Environment.h"
#include "PlatformKit/FileSystem.h"
#include "PlatformKit/HoldingFolder.h"
#include "PlatformKit/TemporaryDirectory.h"
#include "PlatformKit/UniqueFd.h"

#include <cerrno>
#include <fcntl.h>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <optional>
#include <thread>
#include <utility>
#include <unistd.h>

using namespace PlatformKit;

namespace {

constexpr std::size_t messageLimit = 4096;

std::optional<sockaddr_un> addressOf(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof(address.sun_path)) {
        return std::nullopt;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

UniqueFd connectTo(const sockaddr_un& address)
{
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.valid()) {
        return {};
    }
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        return {};
    }
    return fd;
}

}  // namespace

std::optional<std::string> LocalSocket::userRuntimeFolder(std::string_view ownFolderPrefix)
{
    if (auto runtime = environmentValue("XDG_RUNTIME_DIR"); runtime && !runtime->empty() && isDirectory(*runtime)) {
        return runtime;
    }
    const uid_t user = ::getuid();
    // The same temporary folder as every other use, taken only as the one verdict on
    // folders that hold ours takes it: where others could move our names, they could put
    // a folder of theirs under ours and hear what is sent. A TMPDIR that is gone, or
    // refused, leaves no folder to make here, and the caller goes on without one.
    const std::string folder = temporaryDirectory();
    UniqueFd temporary;
    try {
        temporary = openHoldingFolder(folder);
    } catch (const FileError&) {
        return std::nullopt;
    }
    if (!temporary.valid()) {
        return std::nullopt;
    }
    const std::string name = std::string(ownFolderPrefix) + "-" + std::to_string(user);
    if (::mkdirat(temporary.get(), name.c_str(), 0700) != 0 && errno != EEXIST) {
        return std::nullopt;
    }
    struct stat status {};
    // Someone else's folder, or one open to others, could hand our messages to a stranger.
    if (::fstatat(temporary.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(status.st_mode)
        || status.st_uid != user || (status.st_mode & 077) != 0) {
        return std::nullopt;
    }
    return appendingPathComponent(folder, name);
}

LocalSocket::SendResult LocalSocket::send(const std::string& path, std::string_view message)
{
    const auto address = addressOf(path);
    if (!address) {
        return SendResult::noListener;
    }
    UniqueFd fd = connectTo(*address);
    if (!fd.valid()) {
        return SendResult::noListener;
    }
    std::size_t written = 0;
    while (written < message.size()) {
        const ssize_t count = ::send(fd.get(), message.data() + written, message.size() - written, MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            break;
        }
        written += static_cast<std::size_t>(count);
    }
    return SendResult::delivered;
}

struct LocalSocket::Server::State {
    std::string path;
    std::function<void(const std::string&)> handler;
    UniqueFd listener;
    std::optional<std::pair<dev_t, ino_t>> boundFile;
    int wake[2] = {-1, -1};
    std::thread thread;

    void serve()
    {
        for (;;) {
            pollfd fds[2] = {{listener.get(), POLLIN, 0}, {wake[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return;
            }
            if (fds[1].revents != 0) {
                return;
            }
            UniqueFd peer(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
            if (!peer.valid()) {
                continue;
            }
            ucred credentials{};
            socklen_t length = sizeof(credentials);
            if (::getsockopt(peer.get(), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
                credentials.uid != ::getuid()) {
                continue;
            }
            // A peer that never closes must not hold the listener: read with a time limit.
            timeval limit{2, 0};
            ::setsockopt(peer.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
            std::string message;
            char buffer[512];
            while (message.size() < messageLimit) {
                const ssize_t count = ::recv(peer.get(), buffer, sizeof(buffer), 0);
                if (count < 0 && errno == EINTR) {
                    continue;
                }
                if (count <= 0) {
                    break;
                }
                message.append(buffer, static_cast<std::size_t>(count));
            }
            if (message.empty()) {
                continue;  // a peer that only looked whether someone listens
            }
            try {
                handler(message.substr(0, messageLimit));
            } catch (...) {
                // The handler's failure must not end the listener's thread with an exception.
            }
        }
    }
};

LocalSocket::Server::Server(std::string path, std::function<void(const std::string&)> handler)
    : m_state(std::make_unique<State>())
{
    m_state->path = std::move(path);
    m_state->handler = std::move(handler);
    const auto address = addressOf(m_state->path);
    if (!address) {
        return;
    }
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.valid()) {
        return;
    }
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0) {
        if (errno != EADDRINUSE || connectTo(*address).valid()) {
            return;  // someone listens there already
        }
        ::unlink(m_state->path.c_str());  // stale: its listener is gone
        if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0) {
            return;
        }
    }
    ::chmod(m_state->path.c_str(), 0600);
    // Which file is ours: another server may replace it later, and its file must stay.
    struct stat bound {};
    if (::stat(m_state->path.c_str(), &bound) == 0) {
        m_state->boundFile = {bound.st_dev, bound.st_ino};
    }
    if (::listen(fd.get(), 8) != 0 || ::pipe2(m_state->wake, O_CLOEXEC) != 0) {
        ::unlink(m_state->path.c_str());
        return;
    }
    m_state->listener = std::move(fd);
    m_state->thread = std::thread([state = m_state.get()] { state->serve(); });
}

LocalSocket::Server::~Server()
{
    if (m_state->thread.joinable()) {
        const char stop = 1;
        [[maybe_unused]] const ssize_t ignored = ::write(m_state->wake[1], &stop, 1);
        m_state->thread.join();
        struct stat now {};
        if (::stat(m_state->path.c_str(), &now) == 0 && m_state->boundFile
            && *m_state->boundFile == std::pair(now.st_dev, now.st_ino)) {
            ::unlink(m_state->path.c_str());
        }
    }
    for (const int fd : m_state->wake) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

bool LocalSocket::Server::isListening() const
{
    return m_state->thread.joinable();
}
