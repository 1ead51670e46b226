#pragma once

#include "AppPathsKit/JSONDateCoding.h"
#include "AppPathsKit/JSONStateStore.h"
#include "AppPathsKit/LockedJSONStoreError.h"

#include <chrono>
#include <concepts>
#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>

namespace AppPathsKit {

/// A stored value that counts its saves in a field `revision`.
template <typename Value>
concept RevisionedJSON = JSONStorable<Value> && requires(Value value) {
    { value.revision } -> std::same_as<std::uint64_t&>;
};

namespace Detail {
/// An exclusive or shared flock on `<path>.lock` (created 0600 with the parent folders),
/// held until destruction. Throws PlatformKit::FileError when the folder cannot be
/// made, LockedJSONStoreError::lockFailed when the lock is not had within the limit.
class StoreLock final {
public:
    StoreLock(const std::string& path, bool exclusive, std::chrono::milliseconds waitLimit);
    ~StoreLock();
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

private:
    struct Held;
    std::unique_ptr<Held> m_held;
};
}  // namespace Detail

/// One settings value in one JSON file that several processes change. Loads share and
/// saves exclude each other through a flock on the sidecar `<file>.lock`; a save succeeds
/// only when the file still holds the revision the caller loaded, and advances it by one.
/// A file that cannot be read is never overwritten. Dates are written as numbers.
template <RevisionedJSON Value>
struct LockedRevisionJSONStore {
    std::string url;                      ///< the JSON file's path
    std::function<Value()> makeDefault;  ///< stands for a missing file; any thread
    /// How long a load or save waits for the lock before it fails with lockFailed.
    std::chrono::milliseconds lockWaitLimit = std::chrono::seconds(10);

    /// The stored value, or the default for a missing file. Throws LockedJSONStoreError
    /// (unreadable, lockFailed) or PlatformKit::FileError when the folder cannot be made.
    [[nodiscard]] Value load() const
    {
        const Detail::StoreLock lock(url, false, lockWaitLimit);
        return loadUnlocked();
    }

    /// Saves the value as revision + 1 when the file still holds its revision; on success
    /// `value` carries the new revision. `beforeWrite` runs before the write (its error
    /// stops the save and runs `rollbackBeforeWrite`, as a failed write does);
    /// `afterWrite` runs only after the write. The callbacks run under the lock and must
    /// not use this store. Throws LockedJSONStoreError (conflict, unreadable, lockFailed,
    /// revisionExhausted; file and value unchanged), the error of `beforeWrite`, or an
    /// encode, write or folder error.
    void save(Value& value, const std::function<void()>& beforeWrite = {},
              const std::function<void()>& rollbackBeforeWrite = {},
              const std::function<void()>& afterWrite = {}) const
    {
        const Detail::StoreLock lock(url, true, lockWaitLimit);
        const Value current = loadUnlocked();
        if (current.revision != value.revision)
            throw LockedJSONStoreError::conflict(value.revision, current.revision);
        if (value.revision == std::numeric_limits<std::uint64_t>::max())
            throw LockedJSONStoreError::revisionExhausted();

        Value next = value;
        next.revision += 1;
        try {
            if (beforeWrite)
                beforeWrite();
            Detail::writeStoreFile(url, next.toJson(JSONDateCoding::deferred));
        } catch (...) {
            if (rollbackBeforeWrite)
                rollbackBeforeWrite();
            throw;
        }
        value = std::move(next);
        if (afterWrite)
            afterWrite();
    }

private:
    Value loadUnlocked() const
    {
        std::optional<std::string> bytes;
        try {
            bytes = Detail::readStoreFile(url);
            if (!bytes)
                return makeDefault();
            return Value::fromJson(PlatformKit::parseJson(*bytes), JSONDateCoding::deferred);
        } catch (const std::exception& error) {
            throw LockedJSONStoreError::unreadable(error.what());
        }
    }
};

}  // namespace AppPathsKit
