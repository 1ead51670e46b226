/*
 * Keeps the list of registered folders, in memory and in a file shared with another program. Each
 * change holds the mutex and runs as a callback of SharedStoreFile::apply, editing the list it is
 * handed. all and the first lookup in ensure read only the copy in memory, so they can miss what
 * the other program has added since. Paths are standardized before they are stored or compared, so
 * one folder written in two ways counts once.
 */
#include "VarnCoreKit/FolderStore.h"

#include "VarnCoreKit/FolderError.h"
#include "VarnCoreKit/JSONStores.h"

#include "Localized.h"
#include "SharedStoreFile.h"

#include "PlatformKit/FileStatus.h"
#include "PlatformKit/FileSystem.h"
#include "PlatformKit/Text.h"
#include "PlatformKit/Uuid.h"

#include <algorithm>

using namespace VarnCoreKit;

namespace {

// A name of nothing but whitespace falls back to the last part of the path: "  " for /srv/games
// gives "games".
std::string displayName(const std::string& name, const std::string& path)
{
    std::string trimmed = PlatformKit::trimWhitespaceAndNewlines(name);
    return trimmed.empty() ? PlatformKit::lastPathComponent(path) : trimmed;
}

// Stored paths are standardized again, because the file may hold them in another form. The
// iterator is good only until the vector changes, so for m_folders the mutex must stay held while
// it is used.
std::vector<Folder>::const_iterator findPath(const std::vector<Folder>& folders, const std::string& standardized)
{
    return std::find_if(folders.begin(), folders.end(), [&](const Folder& folder) {
        return PlatformKit::standardizedPath(folder.path) == standardized;
    });
}

}  // namespace

// m_folders is loaded through m_file, so m_file must stay declared before it in the class. If load
// gives no value, the store starts empty.
FolderStore::FolderStore(std::string file)
    : m_file(std::move(file))
    , m_folders(JSONStores::load<std::vector<Folder>>(m_file).value_or(std::vector<Folder>{}))
{
}

std::vector<Folder> FolderStore::all() const
{
    const std::lock_guard lock(m_mutex);
    // A copy made under the lock, so the caller can go through it while other threads change the
    // store.
    return m_folders;
}

Folder FolderStore::add(const std::string& name, const std::string& path)
{
    const std::string standardized = PlatformKit::standardizedPath(path);
    if (!PlatformKit::isDirectory(standardized)) {
        throw FolderError(FolderError::Kind::notADirectory, Localized::format("Folder.message", {standardized}));
    }
    if (!PlatformKit::isWritable(standardized)) {
        throw FolderError(FolderError::Kind::notWritable, Localized::format("Folder.message-2", {standardized}));
    }
    // false makes a path that is already registered an error, where ensure answers the existing
    // folder.
    return addStandardized(name, standardized, false);
}

Folder FolderStore::ensure(const std::string& name, const std::string& path)
{
    const std::string standardized = PlatformKit::standardizedPath(path);
    // Judged on every use, not only when first registered: a folder refused for an
    // install is refused for opening and removing what is in it too.
    PlatformKit::ensureOwnFolder(standardized, 0755);
    {
        // The block ends the lock before addStandardized takes the same mutex itself.
        const std::lock_guard lock(m_mutex);
        if (const auto found = findPath(m_folders, standardized); found != m_folders.end()) {
            return *found;
        }
    }
    if (!PlatformKit::isWritable(standardized)) {
        throw FolderError(FolderError::Kind::notWritable, Localized::format("Folder.message-2", {standardized}));
    }
    // The other program may have registered it meanwhile: answer its folder then.
    return addStandardized(name, standardized, true);
}

Folder FolderStore::addStandardized(const std::string& name, const std::string& standardized, bool answerRegistered)
{
    const std::lock_guard lock(m_mutex);
    // Checked against what the file holds now, so the other program's folders count.
    return SharedStoreFile::apply(m_file, m_folders, [&](std::vector<Folder>& folders, bool& write) {
        if (const auto found = findPath(folders, standardized); found != folders.end()) {
            if (!answerRegistered) {
                throw FolderError(FolderError::Kind::alreadyRegistered,
                                  Localized::format("folder.error.already_registered"));
            }
            // Nothing was changed, so there is nothing to write back.
            write = false;
            return *found;
        }
        folders.push_back(Folder{
            .id = PlatformKit::newUuidString(),
            .name = displayName(name, standardized),
            .path = standardized,
            .createdAt = JSONStores::currentMoment(),
        });
        return folders.back();
    });
}

void FolderStore::rename(const std::string& id, const std::string& name)
{
    const std::lock_guard lock(m_mutex);
    SharedStoreFile::apply(m_file, m_folders, [&](std::vector<Folder>& folders, bool&) {
        const auto found = std::find_if(folders.begin(), folders.end(),
                                        [&](const Folder& folder) { return folder.id == id; });
        if (found == folders.end()) {
            // An unknown id is an error here, while remove passes over it silently.
            throw FolderError(FolderError::Kind::notFound, Localized::format("folder.error.not_found"));
        }
        found->name = displayName(name, found->path);
        return true;
    });
}

void FolderStore::remove(const std::string& id)
{
    const std::lock_guard lock(m_mutex);
    SharedStoreFile::apply(m_file, m_folders, [&](std::vector<Folder>& folders, bool&) {
        std::erase_if(folders, [&](const Folder& folder) { return folder.id == id; });
        return true;
    });
}
