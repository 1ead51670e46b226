#pragma once

#include "VarnCoreKit/JSONStores.h"

#include "PlatformKit/FileSystem.h"

#include <exception>
#include <memory>
#include <string>
#include <vector>

// A store file that the GUI and the command-line tool both rewrite. Every change holds an
// exclusive flock on "<file>.lock", re-reads the file, applies the change to what the file
// holds and writes it before the lock is released, so neither program erases the other's
// records. A file that no longer decodes is copied aside before it is first overwritten.
namespace VarnCoreKit::SharedStoreFile {

/// Copies the file to "<file>.corrupt-<UTC timestamp>" (a free name) and says so on
/// standard error. Throws PlatformKit::FileError when the copy cannot be made.
void preserveUnreadable(const std::string& file);

/// Runs one change of `memory`, the store's in-memory list; the caller holds the store's
/// own lock. `change(list, write)` edits the list it is given and answers the operation's
/// result; it may clear `write` when it changed nothing. When it throws (a validation
/// error), nothing changes. The in-memory list becomes the
/// changed list also when the write fails, so the change reaches the file with the next
/// successful write. Throws PlatformKit::FileError for lock or write failures.
template <class Record, class Change>
auto apply(const std::string& file, std::vector<Record>& memory, Change&& change)
{
    std::exception_ptr lockFailure;
    std::unique_ptr<PlatformKit::FileLock> lock;
    try {
        lock = std::make_unique<PlatformKit::FileLock>(file + ".lock", PlatformKit::FileLock::Mode::exclusive);
    } catch (...) {
        lockFailure = std::current_exception();
    }

    std::vector<Record> list = memory;
    if (lock) {
        auto onDisk = JSONStores::loadQuietly<std::vector<Record>>(file);
        switch (onDisk.outcome) {
        case JSONStores::LoadOutcome::loaded:
            list = std::move(*onDisk.value);
            break;
        case JSONStores::LoadOutcome::failed:
            preserveUnreadable(file);
            break;
        case JSONStores::LoadOutcome::missing:
            break;
        }
    }

    bool write = true;
    auto result = change(list, write);
    memory = list;
    if (lockFailure) {
        std::rethrow_exception(lockFailure);
    }
    if (!write) {
        return result;
    }
    JSONStores::persist(file, JsonCoding<std::vector<Record>>::encode(list));
    return result;
}

}  // namespace VarnCoreKit::SharedStoreFile
