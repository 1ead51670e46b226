#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

/// A notice to every process of the logged-in user, carried as a D-Bus signal on the
/// session bus: the stand-in for the platform's distributed notifications. The signal
/// carries only the notice's name. Without a session bus nothing is sent or heard.
namespace PlatformKit::SessionSignal {

/// The signal that carries a notice: member "Posted" of this interface at this path,
/// with one text argument, the notice's name.
inline constexpr std::string_view interfaceName = "net.kelvane.DistributedNotification";
inline constexpr std::string_view objectPath = "/net/kelvane/DistributedNotification";

/// Broadcasts the notice and waits until it has left this process. False when there is
/// no session bus or it cannot be reached (the notice is then lost, as no one listens).
bool post(std::string_view name);

/// Listens for one notice while it lives. The handler runs on a thread of the
/// subscription's own, once per notice heard, and never after the destructor returns.
class Subscription final {
public:
    Subscription(std::string name, std::function<void()> handler);
    ~Subscription();
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;

    /// True when the session bus was reached and the subscription is in place.
    [[nodiscard]] bool isListening() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace PlatformKit::SessionSignal
