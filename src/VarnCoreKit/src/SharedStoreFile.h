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
/// standard error. Throws PlatformKit::FileError when the file cannot be read or the copy
/// cannot be made: the caller must then not write over the file.
void preserveUnreadable(const std::string& file);

/// Runs one change of `memory`, the store's in-memory list; the caller holds the store's
/// own lock. `change(list, write)` edits the list it is given and answers the operation's
/// result; it may clear `write` when it changed nothing. When it throws (a validation
/// error), nothing changes. `memory` takes the changed list only once the file holds it:
/// after a failed write it holds what the file holds then (the list as read under the
/// lock, or its old value when there was no file to read, unless the old file could not
/// be put back), so no change seems kept that the file does not hold, nor lost that it does.
/// Throws PlatformKit::FileError for lock or write failures, and when the file is there
/// but can be neither read nor copied aside (it is then left untouched).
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

    // What the file holds now, as far as it can be read.
    std::vector<Record> current = memory;
    if (lock) {
        auto onDisk = JSONStores::loadQuietly<std::vector<Record>>(file);
        switch (onDisk.outcome) {
        case JSONStores::LoadOutcome::loaded:
            current = std::move(*onDisk.value);
            break;
        case JSONStores::LoadOutcome::failed:
            preserveUnreadable(file);
            break;
        case JSONStores::LoadOutcome::missing:
            // Not written yet, or deleted by hand: the list in memory is all there is.
            break;
        }
    }

    std::vector<Record> list = current;
    bool write = true;
    auto result = change(list, write);
    if (lockFailure) {
        // Nothing was read or written; the list stays as it was.
        std::rethrow_exception(lockFailure);
    }
    if (write) {
        try {
            JSONStores::persist(file, PlatformKit::encodeJsonArray(list));
        } catch (...) {
            // Read again: a write whose flush failed, and whose old file could not go
            // back either, leaves the new list in the file.
            auto after = JSONStores::loadQuietly<std::vector<Record>>(file);
            memory = after.outcome == JSONStores::LoadOutcome::loaded ? std::move(*after.value) : std::move(current);
            throw;
        }
    }
    memory = std::move(list);
    return result;
}

}  // namespace VarnCoreKit::SharedStoreFile
