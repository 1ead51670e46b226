/*
 * Starts a dbus-daemon on a socket inside the test's home, waits for that socket to appear and
 * then points the session bus variable at it.
 */
#include "PrivateSessionBus.h"

#include "CommandKit/CommandKitSync.h"
#include "CommandKit/RunningProcess.h"

#include "PlatformKit/FileSystem.h"

#include <chrono>
#include <thread>

using namespace TestSupport;

PrivateSessionBus::PrivateSessionBus(TempHome& home)
{
    const std::string folder = home.file("session-bus");
    PlatformKit::createDirectories(folder);
    const std::string socket = folder + "/bus";
    m_address = "unix:path=" + socket;
    try {
        m_daemon = std::make_unique<CommandKit::RunningProcess>(CommandKit::CommandKitSync::spawn(
            "/usr/bin/dbus-daemon", {"--session", "--nofork", "--nopidfile", "--address=" + m_address}));
    } catch (const std::exception&) {
        // Leaves m_daemon null, m_running false and the environment untouched.
        return;
    }
    // Waits at most 250 times 20 ms, about 5 seconds, and stops as soon as the socket exists.
    for (int attempt = 0; attempt < 250 && !PlatformKit::fileExists(socket); ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    m_running = PlatformKit::fileExists(socket) && m_daemon->isRunning();
    home.setEnv("DBUS_SESSION_BUS_ADDRESS", m_address);
}

PrivateSessionBus::~PrivateSessionBus()
{
    // Null when the spawn failed. Otherwise the wait makes sure the daemon has gone before the
    // destructor returns.
    if (m_daemon) {
        m_daemon->terminate();
        m_daemon->waitUntilExit();
    }
}
