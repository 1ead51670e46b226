#pragma once

#include "VarnCoreKit/Folder.h"

#include <mutex>
#include <string>
#include <vector>

namespace VarnCoreKit {

/// The registered install folders, kept in `folders.json`. Loaded once; every change
/// re-reads the file under an exclusive lock on "folders.json.lock", applies itself and
/// rewrites the file whole, so the GUI and the command-line tool keep each other's folders.
class FolderStore final {
public:
    /// Loads the list; a missing or unreadable file gives an empty list (the latter with
    /// one warning line). Never throws.
    explicit FolderStore(std::string file);
    FolderStore(const FolderStore&) = delete;
    FolderStore& operator=(const FolderStore&) = delete;

    [[nodiscard]] const std::string& file() const { return m_file; }

    /// A copy of the list, in registration order.
    [[nodiscard]] std::vector<Folder> all() const;

    /// Registers an existing, writable directory under the trimmed name (or, when that is
    /// empty, its last path component). Throws FolderError (not a directory, not writable,
    /// already registered) or PlatformKit::FileError. After any failure the list holds
    /// what the file holds: a change that was not written is not kept in memory either.
    Folder add(const std::string& name, const std::string& path);

    /// The folder registered at the standardized path (name not compared, nothing
    /// written), or else creates the directory and registers it; either way the folder is
    /// first judged by PlatformKit::ensureOwnFolder, whose refusal it throws. Throws as `add`.
    Folder ensure(const std::string& name, const std::string& path);

    /// Throws FolderError (not found) or PlatformKit::FileError.
    void rename(const std::string& id, const std::string& name);

    /// Removes the folder with that id (none is no error) and rewrites the file; the
    /// directory on disk is left alone. Throws PlatformKit::FileError.
    void remove(const std::string& id);

private:
    Folder addStandardized(const std::string& name, const std::string& standardizedPath, bool answerRegistered);

    const std::string m_file;
    mutable std::mutex m_mutex;
    std::vector<Folder> m_folders{};
};

}  // namespace VarnCoreKit
