#pragma once

#include "TempHome.h"

#include <memory>
#include <string>

namespace CommandKit {
class RunningProcess;
}

namespace TestSupport {

/// A session bus of the test's own: a dbus-daemon on a socket in a temporary folder,
/// named by DBUS_SESSION_BUS_ADDRESS while the object lives (the previous value comes
/// back, and the daemon is stopped, on destruction). Notices sent on it reach only the
/// test's own listeners. Needs the TempHome that the test already has.
class PrivateSessionBus final {
public:
    explicit PrivateSessionBus(TempHome& home);
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    /// False when the daemon did not come up (the test should then skip).
    [[nodiscard]] bool isRunning() const { return m_running; }
    [[nodiscard]] const std::string& address() const { return m_address; }

private:
    std::unique_ptr<CommandKit::RunningProcess> m_daemon;
    std::string m_address;
    bool m_running = false;
};

}  // namespace TestSupport
