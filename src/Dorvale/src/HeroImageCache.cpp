/*
 * Keeps encoded pictures in memory by product id within a byte budget, dropping the least recently
 * used first. A list orders the ids from latest to oldest use, and each map entry holds its bytes
 * and its place in that list, so both must change together. Public methods take the mutex; the
 * Locked helpers expect it to be held already.
 */
#include "Dorvale/HeroImageCache.h"

using namespace Dorvale;

std::optional<QByteArray> HeroImageCache::find(std::int64_t productId)
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_entries.find(productId);
    if (found == m_entries.end()) {
        return std::nullopt;
    }
    // Splicing moves the node without invalidating the iterator stored in the entry.
    m_order.splice(m_order.begin(), m_order, found->second.place);
    return found->second.bytes;
}

bool HeroImageCache::contains(std::int64_t productId) const
{
    const std::lock_guard lock(m_mutex);
    return m_entries.contains(productId);
}

qsizetype HeroImageCache::sizeOf(std::int64_t productId) const
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_entries.find(productId);
    return found == m_entries.end() ? 0 : found->second.bytes.size();
}

std::vector<std::int64_t> HeroImageCache::insert(std::int64_t productId, QByteArray bytes)
{
    const std::lock_guard lock(m_mutex);
    if (bytes.isEmpty()) {
        return {};
    }
    // The old bytes go even when the new ones prove too large, so no outdated picture stays
    // behind.
    eraseLocked(productId);
    if (bytes.size() > m_capacity) {
        return {};
    }
    m_order.push_front(productId);
    m_bytes += bytes.size();
    m_entries.emplace(productId, Entry{std::move(bytes), m_order.begin()});
    return evictLocked();
}

qsizetype HeroImageCache::byteCount() const
{
    const std::lock_guard lock(m_mutex);
    return m_bytes;
}

std::size_t HeroImageCache::count() const
{
    const std::lock_guard lock(m_mutex);
    return m_entries.size();
}

qsizetype HeroImageCache::capacity() const
{
    const std::lock_guard lock(m_mutex);
    return m_capacity;
}

std::vector<std::int64_t> HeroImageCache::setCapacity(qsizetype capacityBytes)
{
    const std::lock_guard lock(m_mutex);
    m_capacity = capacityBytes;
    return evictLocked();
}

void HeroImageCache::eraseLocked(std::int64_t productId)
{
    const auto found = m_entries.find(productId);
    if (found == m_entries.end()) {
        return;
    }
    m_bytes -= found->second.bytes.size();
    // The list node goes first, because the iterator to it lives in the map entry.
    m_order.erase(found->second.place);
    m_entries.erase(found);
}

std::vector<std::int64_t> HeroImageCache::evictLocked()
{
    std::vector<std::int64_t> evicted;
    // With capacity 100, entries of 60 and 30 plus a new 50 make 140; dropping the oldest, 60,
    // leaves 80 and ends the loop.
    while (m_bytes > m_capacity && !m_order.empty()) {
        const std::int64_t oldest = m_order.back();
        eraseLocked(oldest);
        evicted.push_back(oldest);
    }
    return evicted;
}
