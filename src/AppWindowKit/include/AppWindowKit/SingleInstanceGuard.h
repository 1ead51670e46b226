#pragma once

#include "PlatformKit/LocalSocket.h"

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
