#include "KeychainKit/CachedKeychainStore.h"

#include "KeychainKit/SecretServiceBackend.h"

#include "PlatformKit/Text.h"

#include <utility>

using namespace KeychainKit;

CachedKeychainStore::CachedKeychainStore(std::string service, std::string accessible, Seconds readTimeout,
                                         std::optional<KeychainTrustedAccess> trustedAccess)
    : CachedKeychainStore(SecretServiceBackend::shared(), std::move(service), std::move(accessible), readTimeout,
                          std::move(trustedAccess))
{
}

CachedKeychainStore::CachedKeychainStore(KeychainBackend& backend, std::string service, std::string accessible,
                                         Seconds readTimeout, std::optional<KeychainTrustedAccess> trustedAccess)
    : m_backend(backend)
    , m_service(std::move(service))
    , m_accessibleRaw(std::move(accessible))
    , m_trustedAccess(std::move(trustedAccess))
    , m_readTimeout(readTimeout)
{
}

std::optional<std::string> CachedKeychainStore::data(const std::string& account)
{
    {
        const std::lock_guard lock(m_mutex);
        if (const auto cached = m_cache.find(account); cached != m_cache.end()) {
            m_lastReadTimedOut = false;
            return cached->second;
        }
    }
    // The keychain call may stall: the lock stays free meanwhile.
    KeychainItemIO::ReadResult result = KeychainItemIO::read(m_backend, m_service, account, m_readTimeout);
    const std::lock_guard lock(m_mutex);
    if (result.timedOut) {
        m_lastReadTimedOut = true;
        return std::nullopt;
    }
    m_cache[account] = result.value;
    m_lastReadTimedOut = false;
    return std::move(result.value);
}

std::optional<std::string> CachedKeychainStore::string(const std::string& account)
{
    std::optional<std::string> bytes = data(account);
    if (!bytes || PlatformKit::decodeUtf8Lossy(*bytes) != *bytes) {
        return std::nullopt;
    }
    return bytes;
}

bool CachedKeychainStore::has(const std::string& account)
{
    return data(account).has_value();
}

std::vector<std::string> CachedKeychainStore::listAccounts()
{
    return KeychainItemIO::listAccounts(m_backend, m_service, m_readTimeout);
}

bool CachedKeychainStore::set(std::string_view value, const std::string& account)
{
    return setData(value, account);
}

bool CachedKeychainStore::setData(std::string_view value, const std::string& account)
{
    KeychainStatus status =
        KeychainItemIO::write(m_backend, m_service, account, value, m_accessibleRaw, m_trustedAccess);
    const std::lock_guard lock(m_mutex);
    if (status.ok()) {
        m_cache[account] = std::string(value);
        m_lastError.reset();
        return true;
    }
    m_cache.erase(account);
    m_lastError = std::move(status.message);
    return false;
}

bool CachedKeychainStore::remove(const std::string& account)
{
    KeychainStatus status = m_backend.remove(m_service, account);
    const std::lock_guard lock(m_mutex);
    if (status.code == KeychainStatus::Code::failed) {
        // The item may still be there: caching it as absent would hide a live secret.
        m_cache.erase(account);
        m_lastError = std::move(status.message);
        return false;
    }
    m_cache[account] = std::nullopt;
    m_lastError.reset();
    return true;
}

void CachedKeychainStore::invalidate()
{
    const std::lock_guard lock(m_mutex);
    m_cache.clear();
}

void CachedKeychainStore::invalidate(const std::string& account)
{
    const std::lock_guard lock(m_mutex);
    m_cache.erase(account);
}

bool CachedKeychainStore::lastReadTimedOut() const
{
    const std::lock_guard lock(m_mutex);
    return m_lastReadTimedOut;
}

std::optional<std::string> CachedKeychainStore::lastError() const
{
    const std::lock_guard lock(m_mutex);
    return m_lastError;
}
