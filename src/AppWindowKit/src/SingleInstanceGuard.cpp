/*
 * Settles which launch of an application is the running instance, using a lock file and a
 * Unix-domain socket whose paths share one stem. The claim decides by the lock, the listener
 * answers on the socket, and other launches connect to that socket to detect the instance or raise
 * it. When no socket path can be formed, nothing is shared: a claim succeeds, no duplicate is
 * reported and no listener starts.
 */
#include "AppWindowKit/SingleInstanceGuard.h"

#include "PlatformKit/FileSystem.h"

#include <unistd.h>

#include <thread>

using namespace AppWindowKit;

namespace {

// The name of our own runtime folder when the desktop gives none (as for root in CI).
constexpr std::string_view ownRuntimeFolder = "dorvale-runtime";

}  // namespace

std::optional<std::string> SingleInstanceGuard::socketPath(std::string_view bundleId)
{
    const auto folder = PlatformKit::LocalSocket::userRuntimeFolder(ownRuntimeFolder);
    // A slash in the identifier would point into another folder, so it is refused.
    // "org.example.app" for user 1000 gives "org.example.app.1000.instance".
    if (!folder || bundleId.empty() || bundleId.find('/') != std::string_view::npos) {
        return std::nullopt;
    }
    return PlatformKit::appendingPathComponent(*folder,
                                               std::string(bundleId) + "." + std::to_string(::getuid()) + ".instance");
}

bool SingleInstanceGuard::isDuplicate(bool activateExisting, const std::optional<std::string>& bundleId)
{
    if (!bundleId || bundleId->empty()) {
        return false;
    }
    const auto path = socketPath(*bundleId);
    if (!path) {
        return false;
    }
    // Connecting says whether someone listens; an empty message asks nothing of it.
    const std::string_view message = activateExisting ? activateMessage : std::string_view();
    // Any result other than delivery counts as no running instance.
    return PlatformKit::LocalSocket::send(*path, message) == PlatformKit::LocalSocket::SendResult::delivered;
}

SingleInstanceGuard::Claim::Claim(const std::optional<std::string>& bundleId)
{
    if (!bundleId || bundleId->empty()) {
        return;
    }
    const auto path = socketPath(*bundleId);
    if (!path) {
        return;
    }
    try {
        // A wait of zero makes a held lock fail immediately as a timeout. The member keeps the
        // lock for as long as the claim lives.
        m_lock = std::make_unique<PlatformKit::FileLock>(*path + ".lock", PlatformKit::FileLock::Mode::exclusive, 0600,
                                                         std::chrono::milliseconds(0));
    } catch (const PlatformKit::FileError& error) {
        // Held: another launch is the instance. Any other failure leaves nothing to share.
        m_isInstance = error.kind() != PlatformKit::FileError::Kind::lockTimedOut;
    }
}

SingleInstanceGuard::Claim::~Claim() = default;

// Tries once before looking at the deadline, so even a zero wait makes one attempt. Without a
// usable identifier it retries until the time is up and answers false.
bool SingleInstanceGuard::activateInstance(const std::optional<std::string>& bundleId, std::chrono::milliseconds wait)
{
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (!isDuplicate(true, bundleId)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

SingleInstanceGuard::Listener::Listener(const std::optional<std::string>& bundleId, std::function<void()> onActivate)
{
    if (!bundleId || bundleId->empty()) {
        return;
    }
    const auto path = socketPath(*bundleId);
    if (!path) {
        return;
    }
    m_server = std::make_unique<PlatformKit::LocalSocket::Server>(
        *path, [onActivate = std::move(onActivate)](const std::string& message) {
            // Other messages are ignored, including the empty one isDuplicate sends as a mere
            // probe. Calling an empty std::function would throw, hence the second test.
            if (message == activateMessage && onActivate) {
                onActivate();
            }
        });
}

SingleInstanceGuard::Listener::~Listener() = default;

bool SingleInstanceGuard::Listener::isListening() const
{
    return m_server && m_server->isListening();
}
