/*
 * Puts a per-account cache in front of a keychain backend, so that repeated reads of one account
 * need no further keychain call. A read first looks in the cache, then asks the backend through
 * KeychainItemIO with the lock released, and stores the answer if nothing changed the account
 * meanwhile. Writes and deletes go to the backend first and then bring the cache into line with
 * the result. The mutex guards the cache, the change counters and the last-error and time-out
 * flags.
 */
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

// The backend must outlive the store and also a read abandoned at its time-out, because the worker
// thread holds the backend by reference.
CachedKeychainStore::CachedKeychainStore(KeychainBackend& backend, std::string service, std::string accessible,
                                         Seconds readTimeout, std::optional<KeychainTrustedAccess> trustedAccess)
    : m_backend(backend)
    , m_service(std::move(service))
    , m_accessibleRaw(std::move(accessible))
    , m_trustedAccess(std::move(trustedAccess))
    , m_readTimeout(readTimeout)
{
}

KeychainRead CachedKeychainStore::data(const std::string& account)
{
    // Compared after the read to notice a change that finished while the lock was free.
    Generation before;
    {
        const std::lock_guard lock(m_mutex);
        if (const auto cached = m_cache.find(account); cached != m_cache.end()) {
            m_lastReadTimedOut = false;
            return cached->second;
        }
        before = generation(account);
    }
    // The keychain call may stall: the lock stays free meanwhile.
    KeychainItemIO::ReadResult result = KeychainItemIO::read(m_backend, m_service, account, m_readTimeout);
    const std::lock_guard lock(m_mutex);
    m_lastReadTimedOut = result.timedOut;
    // Failures are not cached, so the next call asks the keychain again; an absent item is cached.
    if (result.read.state == KeychainRead::State::failed) {
        return std::move(result.read);
    }
    if (generation(account) != before) {
        // A write or delete finished while this read ran: its answer may be the old secret.
        if (const auto cached = m_cache.find(account); cached != m_cache.end()) {
            return cached->second;
        }
        // The cache was emptied meanwhile, so this answer is handed out but not stored.
        return std::move(result.read);
    }
    m_cache[account] = result.read;
    return std::move(result.read);
}

KeychainRead CachedKeychainStore::string(const std::string& account)
{
    KeychainRead read = data(account);
    // If the lossy decode alters the bytes, they are not text: the caller sees an absent item,
    // while data() still returns them.
    if (read.hasValue() && PlatformKit::decodeUtf8Lossy(read.bytes) != read.bytes) {
        return KeychainRead::absent();
    }
    return read;
}

bool CachedKeychainStore::has(const std::string& account)
{
    return data(account).hasValue();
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
    // Runs on the calling thread without a time-out, and without the lock, so cached reads go on
    // meanwhile.
    KeychainStatus status =
        KeychainItemIO::write(m_backend, m_service, account, value, m_accessibleRaw, m_trustedAccess);
    const std::lock_guard lock(m_mutex);
    changed(account);
    if (status.ok()) {
        m_cache[account] = KeychainRead::found(std::string(value));
        m_lastError.reset();
        return true;
    }
    // After a refused write the next read has to ask the backend what it really holds.
    m_cache.erase(account);
    m_lastError = std::move(status.message);
    return false;
}

bool CachedKeychainStore::remove(const std::string& account)
{
    KeychainStatus status = m_backend.remove(m_service, account);
    const std::lock_guard lock(m_mutex);
    changed(account);
    // itemNotFound counts as success, since the item is gone either way.
    if (status.code == KeychainStatus::Code::failed) {
        // The item may still be there: caching it as absent would hide a live secret.
        m_cache.erase(account);
        m_lastError = std::move(status.message);
        return false;
    }
    m_cache[account] = KeychainRead::absent();
    m_lastError.reset();
    return true;
}

void CachedKeychainStore::invalidate()
{
    const std::lock_guard lock(m_mutex);
    m_cache.clear();
    // One counter covers all accounts, including those without an entry in m_generations. A read
    // begun at {2, 0} then sees {2, 1} and does not store its answer.
    ++m_clears;
}

void CachedKeychainStore::invalidate(const std::string& account)
{
    const std::lock_guard lock(m_mutex);
    m_cache.erase(account);
    changed(account);
}

// The caller must hold m_mutex. An account that never changed counts as 0, without adding an
// entry.
CachedKeychainStore::Generation CachedKeychainStore::generation(const std::string& account) const
{
    const auto found = m_generations.find(account);
    return {found == m_generations.end() ? 0 : found->second, m_clears};
}

void CachedKeychainStore::changed(const std::string& account)
{
    ++m_generations[account];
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
