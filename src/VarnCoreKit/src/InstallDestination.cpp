#include "VarnCoreKit/InstallDestination.h"

#include "VarnCoreKit/DiskFlush.h"
#include "VarnCoreKit/DownloadEngine.h"
#include "VarnCoreKit/HeldArchive.h"

#include "LeftoverNames.h"
#include "TreeRemoval.h"

#include "StateRootKit/HostPaths.h"

#include "PlatformKit/FileStatus.h"
#include "PlatformKit/FileOperations.h"
#include "PlatformKit/Json.h"
#include "PlatformKit/Sha256.h"
#include "PlatformKit/SystemError.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <unistd.h>
#include <vector>

using namespace VarnCoreKit;

namespace {

// A temporary file of ours this old is left by a killed program, not one still at work.
constexpr auto staleAge = std::chrono::hours(24);

struct Entry {
    std::string name;
    std::string path;
    PlatformKit::FileStatus info;
};

// The folder's entries as they are, links not followed; none when it cannot be listed.
std::vector<Entry> entriesOf(const std::string& folder)
{
    std::vector<Entry> entries;
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folder.c_str()), ::closedir);
    if (!listing) {
        return entries;
    }
    while (const dirent* entry = ::readdir(listing.get())) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        std::string path = PlatformKit::appendingPathComponent(folder, name);
        if (const std::optional<PlatformKit::FileStatus> info = PlatformKit::linkStatus(path)) {
            entries.push_back(Entry{.name = name, .path = std::move(path), .info = *info});
        }
    }
    return entries;
}

// The bytes below a path, links counted as themselves.
std::uint64_t sizeOf(const Entry& entry)
{
    std::uint64_t bytes = entry.info.size;
    if (entry.info.type == PlatformKit::FileType::directory) {
        for (const Entry& inner : entriesOf(entry.path)) {
            bytes += sizeOf(inner);
        }
    }
    return bytes;
}

bool isOlderThan(const PlatformKit::FileStatus& info, std::chrono::hours age)
{
    const auto modified = std::chrono::floor<std::chrono::seconds>(info.modificationTime);
    return std::chrono::system_clock::now() - modified > age;
}

bool hasSuffixOf(std::string_view name, std::string_view prefix, std::size_t length, std::string_view ending,
                 const std::function<bool(char)>& allowed)
{
    if (!name.starts_with(prefix) || !name.ends_with(ending) || name.size() != prefix.size() + length + ending.size()) {
        return false;
    }
    for (const char c : name.substr(prefix.size(), length)) {
        if (!allowed(c)) {
            return false;
        }
    }
    return true;
}

bool isAlphanumeric(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

// The temporary sibling PlatformKit::writeFileAtomically writes before its rename.
bool isTemporaryCopyOf(std::string_view name, const std::string& file)
{
    return hasSuffixOf(name, "." + PlatformKit::lastPathComponent(file) + ".tmp-", 10, "", isAlphanumeric);
}

// A partial download of PlatformKit::URLSession under a name it chose itself, as earlier
// versions of the installer downloaded.
bool isPartialDownload(std::string_view name)
{
    return hasSuffixOf(name, "CFNetworkDownload_", 6, ".tmp", isAlphanumeric);
}

// A downloaded bundle: "varn-bundle-<id>-<UUID>.zip" from the store client, or the name
// earlier versions downloaded into while they held a destination. Swept once a day old.
bool isDownloadedBundle(std::string_view name)
{
    return (name.starts_with("varn-bundle-") || name.starts_with("varn-install-")) && name.ends_with(".zip");
}

// An archive of a feed install or a host-application replacement (HeldArchive): its
// name does not say its destination, so it goes once its install's lock is free.
bool isHeldArchive(std::string_view name)
{
    return (name.starts_with("fennex-") || name.starts_with("host-fennex-")) && name.ends_with(".zip");
}

// The working folders earlier versions of the host-application replacement left, in the
// temporary folder or beside the application: no lock says whether they are in use.
bool isEarlierHostWork(std::string_view name)
{
    return name.starts_with("host-fennex-") || name.starts_with(".host-fennex-");
}

std::string pathKey(const std::string& path)
{
    PlatformKit::Sha256 hasher;
    hasher.update(std::string_view(path));
    const PlatformKit::Sha256Digest digest = hasher.finish();
    return "path-" + PlatformKit::hexLowercase(digest).substr(0, 16);
}

void renameOrThrow(const std::string& from, const std::string& to, const char* action)
{
    if (std::rename(from.c_str(), to.c_str()) != 0) {
        PlatformKit::throwFileError(action, from, errno);
    }
}

void reached(const InstallDestination::StepHook& hook, InstallStep step)
{
    if (hook) {
        hook(step);
    }
}

// A noted path, empty when the note names none.
std::string notedPath(const PlatformKit::JsonValue& note, const char* key)
{
    return note.contains(key) && note.at(key).is_string() ? note.at(key).get<std::string>() : std::string();
}

class Sweep final {
public:
    void remove(const Entry& entry)
    {
        const std::uint64_t bytes = sizeOf(entry);
        std::error_code error;
        PlatformKit::removeTree(entry.path, error);
        if (error) {
            std::cerr << "warning: cannot remove the leftover " << entry.path << ": " << error.message() << '\n';
            return;
        }
        ++m_count;
        m_bytes += bytes;
    }

    ~Sweep()
    {
        if (m_count > 0) {
            std::cerr << "note: removed " << m_count << " leftover(s) of interrupted installs, freeing " << m_bytes
                      << " bytes\n";
        }
    }

private:
    std::size_t m_count = 0;
    std::uint64_t m_bytes = 0;
};

}  // namespace

InstallDestination::InstallDestination(InstallationStore& store, const Folder& folder, std::string slug, std::string path)
    : m_store(&store)
    , m_folderId(folder.id)
    , m_slug(std::move(slug))
    , m_path(std::move(path))
    , m_support(PlatformKit::deletingLastPathComponent(store.file()))
    , m_key(PlatformKit::appendingPathComponent(m_support, "install-" + m_folderId + "-" + m_slug))
    , m_lock(m_key + ".lock", PlatformKit::FileLock::Mode::exclusive)
{
    recover();
    sweep();
}

InstallDestination::InstallDestination(const std::string& supportFolder, std::string path)
    : m_path(std::move(path))
    , m_support(supportFolder)
    , m_key(PlatformKit::appendingPathComponent(m_support, "install-" + pathKey(m_path)))
    , m_lock((PlatformKit::createDirectories(m_support), m_key + ".lock"), PlatformKit::FileLock::Mode::exclusive)
{
    recover();
    sweep();
}

std::string InstallDestination::downloadFolder(const std::string& supportFolder)
{
    const std::string folder = PlatformKit::appendingPathComponent(supportFolder, "Downloads");
    PlatformKit::createDirectories(supportFolder);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        PlatformKit::throwFileError("Cannot create", folder, errno);
    }
    struct stat info{};
    if (::lstat(folder.c_str(), &info) != 0) {
        PlatformKit::throwFileError("Cannot inspect", folder, errno);
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
        throw PlatformKit::FileError("Not a folder of ours: " + folder, PlatformKit::FileError::kindForErrno(EPERM));
    }
    if ((info.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
        PlatformKit::throwFileError("Cannot protect", folder, errno);
    }
    return folder;
}

std::string InstallDestination::bundlePath() const
{
    return PlatformKit::appendingPathComponent(downloadFolder(m_support),
                                               PlatformKit::lastPathComponent(m_key) + ".zip");
}

std::vector<std::string> InstallDestination::notedSlugs(const InstallationStore& store, const Folder& folder,
                                                        std::int64_t productId)
{
    std::vector<std::string> slugs;
    const std::string prefix = "install-" + folder.id + "-";
    for (const Entry& entry : entriesOf(PlatformKit::deletingLastPathComponent(store.file()))) {
        if (!entry.name.starts_with(prefix) || !entry.name.ends_with(".pending")
            || entry.info.type != PlatformKit::FileType::regular) {
            continue;
        }
        const auto bytes = PlatformKit::readFile(entry.path);
        const auto note = bytes ? PlatformKit::parseJsonIfValid(*bytes) : std::nullopt;
        if (!note || !note->is_object() || !note->contains("installation")) {
            continue;
        }
        try {
            const Installation record = Installation::fromJson(note->at("installation"));
            if (record.folderId == folder.id && record.productId == productId
                && entry.name == prefix + record.slug + ".pending") {
                slugs.push_back(record.slug);
            }
        } catch (const std::exception&) {
            // Unreadable: its own destination's next change drops it.
        }
    }
    return slugs;
}

std::string InstallDestination::stagingPath() const
{
    return PlatformKit::appendingPathComponent(PlatformKit::deletingLastPathComponent(m_path),
                                               LeftoverNames::staging(PlatformKit::lastPathComponent(m_path)));
}

void InstallDestination::writeNote(const std::string& change, const std::optional<Installation>& record,
                                   const std::string& staged, const Change& extra)
{
    PlatformKit::JsonValue note = PlatformKit::JsonValue::object();
    note["change"] = change;
    if (!staged.empty()) {
        const PlatformKit::FileStatus info = PlatformKit::requireLinkStatus(staged, "Cannot inspect");
        note["device"] = info.device;
        note["inode"] = info.inode;
        note["staging"] = staged;
    }
    if (record) {
        note["installation"] = record->toJson();
    }
    if (extra.retire) {
        note["retire"] = *extra.retire;
    }
    if (extra.keepOldAs) {
        note["keepOldAs"] = *extra.keepOldAs;
    }
    PlatformKit::writeFileAtomically(m_key + ".pending", note.dump(), 0600);
}

void InstallDestination::clearNote()
{
    if (::unlink((m_key + ".pending").c_str()) != 0 && errno != ENOENT) {
        std::cerr << "warning: cannot remove " << m_key << ".pending: " << PlatformKit::errnoText(errno) << '\n';
    }
}

void InstallDestination::replace(const std::string& staged, const Change& change, const StepHook& hook)
{
    const std::string parent = PlatformKit::deletingLastPathComponent(m_path);
    const bool retiring = change.retire && *change.retire != m_path && PlatformKit::linkStatus(*change.retire);
    const std::string retired = retiring
        ? PlatformKit::appendingPathComponent(PlatformKit::deletingLastPathComponent(*change.retire),
                                              LeftoverNames::staging(PlatformKit::lastPathComponent(*change.retire)))
        : std::string();
    try {
        writeNote("install", change.record, staged, change);
        DownloadEngine::swapIn(staged, m_path);
    } catch (...) {
        clearNote();
        TreeRemoval::removeTreeOrWarn(staged, "staging");
        throw;
    }
    // From here `staged` holds the old tree, if there was one.
    try {
        reached(hook, InstallStep::swapped);
        if (retiring) {
            renameOrThrow(*change.retire, retired, "Cannot move aside");
            DiskFlush::folder(PlatformKit::deletingLastPathComponent(*change.retire));
        }
        reached(hook, InstallStep::recording);
        if (change.record) {
            m_store->record(*change.record);
        }
        if (change.keepOldAs && PlatformKit::linkStatus(staged)) {
            renameOrThrow(staged, *change.keepOldAs, "Cannot keep");
            DiskFlush::folder(parent);
        }
    } catch (...) {
        // The record is still the old one: the old trees go back so that it names them.
        // Should that fail, the note stays and the next change records what is there.
        try {
            if (retiring && !PlatformKit::linkStatus(*change.retire)) {
                renameOrThrow(retired, *change.retire, "Cannot move back");
            }
            if (PlatformKit::linkStatus(staged)) {
                DownloadEngine::swapIn(staged, m_path);
            } else {
                renameOrThrow(m_path, staged, "Cannot move aside");
                DiskFlush::folder(parent);
            }
            clearNote();
            TreeRemoval::removeTreeOrWarn(staged, "staging");
        } catch (const std::exception& error) {
            std::cerr << "warning: cannot put the earlier install back: " << error.what() << '\n';
        }
        throw;
    }
    clearNote();
    reached(hook, InstallStep::removingOldTree);
    std::function<void()> deletion = [staged, retired] {
        TreeRemoval::removeTreeOrWarn(staged, "backup");
        if (!retired.empty()) {
            TreeRemoval::removeTreeOrWarn(retired, "backup");
        }
    };
    if (change.removeOldTreeLater) {
        change.removeOldTreeLater(std::move(deletion));
    } else {
        deletion();
    }
}

void InstallDestination::remove(const Installation& current, const StepHook& hook)
{
    // Moved away in one step first, so a kill never leaves a half-deleted tree behind a
    // record that still names it.
    writeNote("remove", current, {}, {});
    const std::string parent = PlatformKit::deletingLastPathComponent(m_path);
    const std::string removed =
        PlatformKit::appendingPathComponent(parent, LeftoverNames::staging(PlatformKit::lastPathComponent(m_path)));
    try {
        renameOrThrow(m_path, removed, "Cannot remove");
    } catch (...) {
        clearNote();
        throw;
    }
    try {
        DiskFlush::folder(parent);
        reached(hook, InstallStep::swapped);
        reached(hook, InstallStep::recording);
        m_store->remove(current.folderId, current.productId);
    } catch (...) {
        // The record still names the tree: it goes back where the record says it is.
        if (std::rename(removed.c_str(), m_path.c_str()) == 0) {
            clearNote();
        } else {
            std::cerr << "warning: cannot put " << m_path << " back: " << PlatformKit::errnoText(errno) << '\n';
        }
        throw;
    }
    clearNote();
    reached(hook, InstallStep::removingOldTree);
    TreeRemoval::removeTreeOrWarn(removed, "removed tree");
}

void InstallDestination::recover()
{
    const std::string name = PlatformKit::lastPathComponent(m_path);
    const std::string parent = PlatformKit::deletingLastPathComponent(m_path);

    // A swap by two renames cut between them: the old tree goes back in its place.
    if (!PlatformKit::fileExists(m_path)) {
        std::optional<Entry> newest;
        for (Entry& entry : entriesOf(parent)) {
            if (LeftoverNames::isBackupOf(entry.name, name)
                && (!newest
                    || std::chrono::floor<std::chrono::seconds>(entry.info.statusChangeTime)
                           > std::chrono::floor<std::chrono::seconds>(newest->info.statusChangeTime))) {
                newest = std::move(entry);
            }
        }
        if (newest && std::rename(newest->path.c_str(), m_path.c_str()) != 0) {
            std::cerr << "warning: cannot move " << newest->path << " back: " << PlatformKit::errnoText(errno) << '\n';
        }
    }

    // A change cut short: the record follows what is on disk.
    const auto bytes = PlatformKit::readFile(m_key + ".pending");
    if (!bytes) {
        return;
    }
    const auto note = PlatformKit::parseJsonIfValid(*bytes);
    if (!note || !note->is_object()) {
        std::cerr << "warning: ignoring the unreadable " << m_key << ".pending\n";
        clearNote();
        return;
    }
    std::optional<Installation> record;
    try {
        if (note->contains("installation")) {
            record = Installation::fromJson(note->at("installation"));
        }
    } catch (const std::exception& error) {
        std::cerr << "warning: ignoring the unreadable " << m_key << ".pending: " << error.what() << '\n';
        clearNote();
        return;
    }
    const bool ours = record ? m_store && record->folderId == m_folderId && record->slug == m_slug : !m_store;
    const std::string change = note->value("change", "");
    const std::optional<PlatformKit::FileStatus> info = PlatformKit::linkStatus(m_path);
    if (ours && change == "install" && info && note->value("device", std::uint64_t{0}) == info->device
        && note->value("inode", std::uint64_t{0}) == info->inode) {
        if (record) {
            m_store->record(*record);
        }
        // The rest of the change: the replaced tree kept, the earlier folder retired.
        const std::string staged = notedPath(*note, "staging");
        const std::string keep = notedPath(*note, "keepOldAs");
        if (!keep.empty() && !staged.empty() && PlatformKit::linkStatus(staged) && !PlatformKit::linkStatus(keep)) {
            renameOrThrow(staged, keep, "Cannot keep");
        }
        const std::string retire = notedPath(*note, "retire");
        if (!retire.empty() && retire != m_path && PlatformKit::linkStatus(retire)) {
            TreeRemoval::removeTreeOrWarn(retire, "retired tree");
        }
    } else if (ours && change == "remove" && !info && record) {
        m_store->remove(record->folderId, record->productId);
    }
    clearNote();
}

void InstallDestination::sweep()
{
    Sweep sweep;
    const std::string name = PlatformKit::lastPathComponent(m_path);
    for (const Entry& entry : entriesOf(PlatformKit::deletingLastPathComponent(m_path))) {
        if (LeftoverNames::isStagingOf(entry.name, name) || LeftoverNames::isBackupOf(entry.name, name)
            || (isEarlierHostWork(entry.name) && entry.info.type == PlatformKit::FileType::directory
                && isOlderThan(entry.info, staleAge))) {
            sweep.remove(entry);
        }
    }

    // Our own bundle's name goes at once (a link put there goes, its target stays).
    const std::string bundle = PlatformKit::lastPathComponent(m_key) + ".zip";
    for (const Entry& entry : entriesOf(PlatformKit::appendingPathComponent(m_support, "Downloads"))) {
        const PlatformKit::FileType type = entry.info.type;
        if (entry.name == bundle && (type == PlatformKit::FileType::regular || type == PlatformKit::FileType::symbolicLink)) {
            sweep.remove(entry);
        }
    }
    // Names no destination holds: once their install's lock is free, or once a day old.
    for (const Entry& entry : entriesOf(StateRootKit::HostPaths::temporaryDirectory())) {
        const bool regular = entry.info.type == PlatformKit::FileType::regular;
        const bool stale = isOlderThan(entry.info, staleAge);
        if ((regular && isHeldArchive(entry.name) && (stale || HeldArchive::isAbandoned(entry.path)))
            || (regular && stale && (isDownloadedBundle(entry.name) || isPartialDownload(entry.name)))
            || (entry.info.type == PlatformKit::FileType::directory && stale && isEarlierHostWork(entry.name))) {
            sweep.remove(entry);
        }
    }

    // A store file's temporary copy is only ever half written while its lock is held.
    if (m_store) {
        const PlatformKit::FileLock storeLock(m_store->file() + ".lock", PlatformKit::FileLock::Mode::exclusive);
        for (const Entry& entry : entriesOf(m_support)) {
            if (entry.info.type == PlatformKit::FileType::regular
                && (isTemporaryCopyOf(entry.name, m_store->file()) || isTemporaryCopyOf(entry.name, m_key + ".pending"))) {
                sweep.remove(entry);
            }
        }
    } else {
        for (const Entry& entry : entriesOf(m_support)) {
            if (entry.info.type == PlatformKit::FileType::regular && isTemporaryCopyOf(entry.name, m_key + ".pending")) {
                sweep.remove(entry);
            }
        }
    }
}
