#pragma once

#include "KeychainKit/KeychainBackend.h"
#include "KeychainKit/KeychainItemIO.h"
#include "KeychainKit/KeychainRead.h"
#include "KeychainKit/KeychainTrustedAccess.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace KeychainKit {

/// The generic-password items of one keychain service, one per account, behind an
/// in-memory cache. Reads never prompt and wait at most the read time-out; the cache
/// lives as long as the store, so a new store always asks the keychain. Safe to use from
/// several threads; the lock is never held across a keychain call. Nothing throws.
class CachedKeychainStore final {
public:
    using Seconds = KeychainItemIO::Seconds;

    /// A store over the session's Secret Service.
    CachedKeychainStore(std::string service, std::string accessible, Seconds readTimeout,
                        std::optional<KeychainTrustedAccess> trustedAccess = std::nullopt);
    /// A store over the given backend, which must outlive the store.
    CachedKeychainStore(KeychainBackend& backend, std::string service, std::string accessible, Seconds readTimeout,
                        std::optional<KeychainTrustedAccess> trustedAccess = std::nullopt);

    CachedKeychainStore(const CachedKeychainStore&) = delete;
    CachedKeychainStore& operator=(const CachedKeychainStore&) = delete;

    [[nodiscard]] const std::string& service() const { return m_service; }
    [[nodiscard]] const std::string& accessibleRaw() const { return m_accessibleRaw; }
    [[nodiscard]] const std::optional<KeychainTrustedAccess>& trustedAccess() const { return m_trustedAccess; }
    [[nodiscard]] Seconds readTimeout() const { return m_readTimeout; }

    /// The account's bytes: the cached entry (a value or a known absence), else a bounded
    /// keychain read. Only a value or an absence is cached, and only when no write, delete
    /// or invalidation of the account came in while the read ran. A failed read caches
    /// nothing, so the next call asks again; one that timed out also sets lastReadTimedOut.
    [[nodiscard]] KeychainRead data(const std::string& account);
    /// data() as UTF-8 text; a value that is not valid UTF-8 reads as absent.
    [[nodiscard]] KeychainRead string(const std::string& account);
    [[nodiscard]] bool has(const std::string& account);

    /// The service's account names, sorted; bounded by the read time-out, never cached.
    [[nodiscard]] std::vector<std::string> listAccounts();

    /// Writes the text's UTF-8 bytes; see setData.
    bool set(std::string_view value, const std::string& account);
    /// Writes the item (update in place, else add). On success the cache holds the bytes;
    /// on failure the account's entry is dropped and lastError() tells why.
    bool setData(std::string_view value, const std::string& account);

    /// Deletes the item. True when it is gone (also when there was none): the account is
    /// then cached as absent. False when the keychain refused: the account's entry is
    /// dropped, so the next read asks the keychain again, and lastError() tells why.
    [[nodiscard]] bool remove(const std::string& account);

    void invalidate();                            ///< empties the cache; the time-out flag stays
    void invalidate(const std::string& account);  ///< forgets one account

    /// Whether the last data() call ended because the keychain read timed out.
    [[nodiscard]] bool lastReadTimedOut() const;
    /// The reason of the last failed write or delete; cleared by a successful one.
    [[nodiscard]] std::optional<std::string> lastError() const;

private:
    KeychainBackend& m_backend;
    const std::string m_service;
    const std::string m_accessibleRaw;
    const std::optional<KeychainTrustedAccess> m_trustedAccess;
    const Seconds m_readTimeout;

    /// What a read saw of the account's changes, to tell whether its answer is still current.
    struct Generation {
        std::uint64_t account = 0;
        std::uint64_t clears = 0;
        bool operator==(const Generation&) const = default;
    };
    [[nodiscard]] Generation generation(const std::string& account) const;  ///< caller holds the lock
    void changed(const std::string& account);                               ///< caller holds the lock

    mutable std::mutex m_mutex;
    std::map<std::string, KeychainRead> m_cache;  // values and known absences only
    std::map<std::string, std::uint64_t> m_generations;
    std::uint64_t m_clears = 0;
    bool m_lastReadTimedOut = false;
    std::optional<std::string> m_lastError;
};

}  // namespace KeychainKit
