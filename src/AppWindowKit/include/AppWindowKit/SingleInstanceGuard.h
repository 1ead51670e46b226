#pragma once

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/LocalSocket.h"

#include <chrono>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace AppWindowKit {

/// One running instance per application and user: the first instance listens on a
/// Unix-domain socket named after the bundle identifier and the user id (in the user's
/// runtime folder); a later one finds it there, asks it to come forward with
/// "activate", and learns that it is a duplicate.
namespace SingleInstanceGuard {

/// The message that asks the running instance to raise all its windows.
inline constexpr std::string_view activateMessage = "activate";

/// The socket of the bundle's instance; absent without a usable runtime folder.
[[nodiscard]] std::optional<std::string> socketPath(std::string_view bundleId);

/// True when another instance of the bundle runs; with `activateExisting` it is asked to
/// come forward. Never a duplicate without a bundle identifier (absent or empty).
[[nodiscard]] bool isDuplicate(bool activateExisting, const std::optional<std::string>& bundleId);

/// The right to be the instance: an exclusive lock on a file beside the socket, taken
/// before anything else and held until the process ends. Two launches a few
/// milliseconds apart cannot both hold it, and the lock of a process that died is free
/// again, so its stale socket is taken over. Without a bundle identifier or a runtime
/// folder there is nothing to share, and every launch is the instance.
class Claim final {
public:
    explicit Claim(const std::optional<std::string>& bundleId);
    ~Claim();
    Claim(const Claim&) = delete;
    Claim& operator=(const Claim&) = delete;

    [[nodiscard]] bool isInstance() const { return m_isInstance; }

private:
    std::unique_ptr<PlatformKit::FileLock> m_lock;
    bool m_isInstance = true;
};

/// For a launch that is not the instance: asks the instance to come forward, trying for
/// at most `wait` while it may still be starting to listen. False when nobody answered.
bool activateInstance(const std::optional<std::string>& bundleId, std::chrono::milliseconds wait);

/// The first instance's side: listens while it lives and calls `onActivate` (on a
/// thread of its own; the GUI hands it to its main thread) for each "activate" heard.
class Listener final {
public:
    Listener(const std::optional<std::string>& bundleId, std::function<void()> onActivate);
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    [[nodiscard]] bool isListening() const;

private:
    std::unique_ptr<PlatformKit::LocalSocket::Server> m_server;
};

}  // namespace SingleInstanceGuard

}  // namespace AppWindowKit
