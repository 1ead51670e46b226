#pragma once

#include "DeviceSignInKit/DeviceAccountAuthorization.h"
#include "DeviceSignInKit/URLOpening.h"
#include "DeviceSignInKit/VarnStoreHTTPClient.h"

#include "KeychainKit/CachedKeychainStore.h"
#include "KeychainKit/KeychainBackend.h"

#include "PlatformKit/Dates.h"

#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace DeviceSignInKit {

/// Signs a store account in through the browser by device authorization: asks the store
/// for a device code, opens the confirmation page, polls until the user has confirmed,
/// and keeps the account token in the keychain item that the whole hub shares.
///
/// login() blocks its thread while it polls; cancel it through its stop token. Every
/// member may be used from any thread. Changes of isWorking() are reported to the
/// handler on the thread that made them, outside the manager's lock.
class DeviceAccountManager final {
public:
    static constexpr std::string_view keychainService = "ai.varn.device-account";
    static constexpr std::string_view account = "device-token-v1";
    static constexpr double keychainReadTimeout = 2.0;
    static constexpr double requestTimeout = 60;

    using Clock = std::function<PlatformKit::TimePoint()>;
    /// Waits the seconds; false when the stop token ended the wait early.
    using Sleeper = std::function<bool(double seconds, std::stop_token stop)>;

    /// No keychain access yet. `keychain` (the session's Secret Service in the programs)
    /// must outlive the manager.
    DeviceAccountManager(std::string apiBaseURL, VarnStoreHTTPClient& httpClient, KeychainKit::KeychainBackend& keychain,
                         Clock now = PlatformKit::now, Sleeper sleep = interruptibleSleep);
    DeviceAccountManager(const DeviceAccountManager&) = delete;
    DeviceAccountManager& operator=(const DeviceAccountManager&) = delete;

    [[nodiscard]] const std::string& apiBaseURL() const { return m_apiBaseURL; }
    [[nodiscard]] bool isWorking() const;
    void setWorkingChangedHandler(std::function<void(bool)> handler);

    /// Runs the whole flow and answers the account token once it is in the keychain.
    /// Throws DeviceAccountError (a second login on this manager while one runs is
    /// refused as transient), DeviceSignInCancelled when `stop` is requested between
    /// store calls or during a wait, and PlatformKit::JsonDecodeError for a reply that
    /// does not decode. The confirmation page is opened only when it is https (plain
    /// http only on a loopback host); `opener`'s answer is otherwise ignored.
    std::string login(std::string_view clientName, URLOpening& opener, std::stop_token stop = {});

    /// The stored token, trimmed, read afresh from the keychain (a new store, no cache);
    /// absent when missing, unreadable within 2 s, not UTF-8 or blank. Never throws.
    [[nodiscard]] static std::optional<std::string> storedAccountToken(KeychainKit::KeychainBackend& keychain);
    [[nodiscard]] std::optional<std::string> storedToken() const;

    /// Deletes the keychain item; false when the keychain refused.
    bool logout();
    /// The item exists, is UTF-8 and not empty (not trimmed).
    [[nodiscard]] bool isLoggedIn();
    /// The item as UTF-8 text, untrimmed; absent when missing or not UTF-8.
    [[nodiscard]] std::optional<std::string> accountToken();

    /// The default sleeper: a wait that a stop request ends at once.
    static bool interruptibleSleep(double seconds, std::stop_token stop);

private:
    [[nodiscard]] DeviceAccountAuthorization startAuthorization(std::string_view clientName, std::stop_token stop);
    [[nodiscard]] std::optional<std::string> pollOnce(const DeviceAccountAuthorization& authorization,
                                                      std::stop_token stop);
    [[nodiscard]] StoreHTTPResponse perform(std::string_view path, std::string body, std::stop_token stop);
    void setWorking(bool working);

    const std::string m_apiBaseURL;
    VarnStoreHTTPClient& m_httpClient;
    KeychainKit::KeychainBackend& m_keychain;
    KeychainKit::CachedKeychainStore m_store;
    const Clock m_now;
    const Sleeper m_sleep;

    mutable std::mutex m_mutex;
    bool m_isWorking = false;
    std::function<void(bool)> m_workingChanged;
};

}  // namespace DeviceSignInKit
