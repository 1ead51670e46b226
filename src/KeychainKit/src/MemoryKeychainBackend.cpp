/*
 * Keeps keychain items in a map in memory and can imitate a slow or refusing keychain through its
 * setters. One mutex guards the items, switches and counters. Both kinds of read pass through
 * stall() and finishRead(), which count them and let the destructor wait for those still running;
 * changes take effect at once, without the delay.
 */
#include "KeychainKit/MemoryKeychainBackend.h"

using namespace KeychainKit;

// Wakes the stalled reads and waits until they have finished, since they still use the members.
// The wait releases the mutex, which lets them proceed.
MemoryKeychainBackend::~MemoryKeychainBackend()
{
    std::unique_lock lock(m_mutex);
    m_closing = true;
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return m_readsInFlight == 0; });
}

// Needs the lock held and must be paired with finishRead(), or the destructor waits forever. The
// lock is free during the wait, so items and switches can change meanwhile.
void MemoryKeychainBackend::stall(std::unique_lock<std::mutex>& lock)
{
    ++m_readCount;
    ++m_readsInFlight;
    const auto start = std::chrono::steady_clock::now();
    // The delay is read anew on each pass: with 500 ms set, a change to 0 after 100 ms ends the
    // wait at once. The loop also absorbs early wake-ups.
    while (!m_closing && std::chrono::steady_clock::now() < start + m_readDelay) {
        m_changed.wait_until(lock, start + m_readDelay);
    }
}

void MemoryKeychainBackend::finishRead()
{
    --m_readsInFlight;
    ++m_finishedReadCount;
    // Notified under the lock: the destructor may be waiting to free the condition variable.
    m_changed.notify_all();
}

KeychainRead MemoryKeychainBackend::copyMatching(const std::string& service, const std::string& account)
{
    std::unique_lock lock(m_mutex);
    stall(lock);
    // Looked up after the stall, so the answer reflects writes and switch changes made during the
    // delay.
    KeychainRead read = KeychainRead::absent();
    if (m_readsFail) {
        read = KeychainRead::failed();
    } else if (const auto found = m_items.find({service, account}); found != m_items.end()) {
        read = KeychainRead::found(found->second.value);
    }
    finishRead();
    return read;
}

std::vector<std::string> MemoryKeychainBackend::accounts(const std::string& service)
{
    std::unique_lock lock(m_mutex);
    stall(lock);
    std::vector<std::string> names;
    for (const auto& [key, item] : m_items) {
        if (key.first == service) {
            names.push_back(key.second);
        }
    }
    finishRead();
    return names;
}

KeychainStatus MemoryKeychainBackend::update(const std::string& service, const std::string& account,
                                             std::string_view value, const std::string& accessible)
{
    const std::lock_guard lock(m_mutex);
    // Checked before the lookup, so even a missing item gives failed rather than itemNotFound, and
    // KeychainItemIO::write does not go on to add.
    if (m_updatesFail) {
        return {KeychainStatus::Code::failed, "The keychain refused the change (simulated)."};
    }
    const auto found = m_items.find({service, account});
    if (found == m_items.end()) {
        return {KeychainStatus::Code::itemNotFound, {}};
    }
    found->second.value = std::string(value);
    found->second.accessible = accessible;
    return {};
}

KeychainStatus MemoryKeychainBackend::add(const std::string& service, const std::string& account,
                                          std::string_view value, const std::string& accessible,
                                          const std::optional<KeychainAccess>& access)
{
    const std::lock_guard lock(m_mutex);
    // With m_addsWithAccessFail alone, an add that carries an access list fails and the retry
    // without one can succeed.
    if (m_addsFail || (access && m_addsWithAccessFail)) {
        return {KeychainStatus::Code::failed, "The keychain refused the new item (simulated)."};
    }
    // Adding never overwrites; an existing item has to go through update().
    if (m_items.contains({service, account})) {
        return {KeychainStatus::Code::failed, "The keychain already holds this item."};
    }
    m_items[{service, account}] = Item{std::string(value), accessible, access};
    return {};
}

KeychainStatus MemoryKeychainBackend::remove(const std::string& service, const std::string& account)
{
    const std::lock_guard lock(m_mutex);
    if (m_removesFail) {
        return {KeychainStatus::Code::failed, "The keychain refused to delete the item (simulated)."};
    }
    if (m_items.erase({service, account}) == 0) {
        return {KeychainStatus::Code::itemNotFound, {}};
    }
    return {};
}

void MemoryKeychainBackend::setReadDelay(std::chrono::milliseconds delay)
{
    const std::lock_guard lock(m_mutex);
    m_readDelay = delay;
    // Wakes the stalled reads so that they measure against the new delay.
    m_changed.notify_all();
}

void MemoryKeychainBackend::setReadsFail(bool fail)
{
    const std::lock_guard lock(m_mutex);
    m_readsFail = fail;
}

void MemoryKeychainBackend::setUpdatesFail(bool fail)
{
    const std::lock_guard lock(m_mutex);
    m_updatesFail = fail;
}

void MemoryKeychainBackend::setAddsFail(bool fail)
{
    const std::lock_guard lock(m_mutex);
    m_addsFail = fail;
}

void MemoryKeychainBackend::setAddsWithAccessFail(bool fail)
{
    const std::lock_guard lock(m_mutex);
    m_addsWithAccessFail = fail;
}

void MemoryKeychainBackend::setRemovesFail(bool fail)
{
    const std::lock_guard lock(m_mutex);
    m_removesFail = fail;
}

// Counts reads when they start, listings included; a stalled read is in this count but not yet in
// finishedReadCount().
int MemoryKeychainBackend::readCount() const
{
    const std::lock_guard lock(m_mutex);
    return m_readCount;
}

int MemoryKeychainBackend::finishedReadCount() const
{
    const std::lock_guard lock(m_mutex);
    return m_finishedReadCount;
}

// Returns a copy of the stored item without the delay, the failure switches or the read counters.
std::optional<MemoryKeychainBackend::Item> MemoryKeychainBackend::item(const std::string& service,
                                                                       const std::string& account) const
{
    const std::lock_guard lock(m_mutex);
    if (const auto found = m_items.find({service, account}); found != m_items.end()) {
        return found->second;
    }
    return std::nullopt;
}
