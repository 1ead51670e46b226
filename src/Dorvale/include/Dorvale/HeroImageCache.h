#pragma once

#include <QByteArray>

#include <cstdint>
#include <list>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace Dorvale {

/// The hero pictures of the store products by product id, bounded in bytes: storing
/// beyond the bound drops the least recently used pictures first. A dropped picture is
/// simply fetched again when a view asks for it. Safe to use from any thread, so an image
/// provider on a render thread can read what the model stores on the GUI thread.
class HeroImageCache final {
public:
    /// Room for a full catalogue of 128-pixel pictures and the larger ones of the
    /// details looked at.
    static constexpr qsizetype defaultCapacity = qsizetype(32) * 1024 * 1024;

    explicit HeroImageCache(qsizetype capacityBytes = defaultCapacity) : m_capacity(capacityBytes) {}
    HeroImageCache(const HeroImageCache&) = delete;
    HeroImageCache& operator=(const HeroImageCache&) = delete;

    /// The id's bytes, now the most recently used; absent when not held.
    [[nodiscard]] std::optional<QByteArray> find(std::int64_t productId);
    /// Whether the id's bytes are held; does not count as a use.
    [[nodiscard]] bool contains(std::int64_t productId) const;
    /// The byte count of the id's picture, 0 when none; does not count as a use.
    [[nodiscard]] qsizetype sizeOf(std::int64_t productId) const;

    /// Stores (or replaces) the id's bytes as the most recently used, then drops the least
    /// recently used others until the total fits. Empty bytes are not stored; bytes larger
    /// than the whole capacity are not stored either, and the id's older picture goes.
    /// Answers the ids dropped to make room.
    std::vector<std::int64_t> insert(std::int64_t productId, QByteArray bytes);

    [[nodiscard]] qsizetype byteCount() const;
    [[nodiscard]] std::size_t count() const;
    [[nodiscard]] qsizetype capacity() const;
    /// A new bound, applied at once.
    std::vector<std::int64_t> setCapacity(qsizetype capacityBytes);

private:
    struct Entry {
        QByteArray bytes;
        std::list<std::int64_t>::iterator place;
    };

    void eraseLocked(std::int64_t productId);
    std::vector<std::int64_t> evictLocked();

    mutable std::mutex m_mutex;
    qsizetype m_capacity;
    qsizetype m_bytes = 0;
    std::list<std::int64_t> m_order;  ///< most recently used first
    std::unordered_map<std::int64_t, Entry> m_entries;
};

}  // namespace Dorvale
