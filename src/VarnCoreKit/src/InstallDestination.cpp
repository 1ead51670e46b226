#include "VarnCoreKit/InstallDestination.h"

#include "VarnCoreKit/DiskFlush.h"
#include "VarnCoreKit/DownloadEngine.h"
#include "VarnCoreKit/PendingChanges.h"

#include "LeftoverNames.h"
#include "LeftoverSweep.h"
#include "PendingNote.h"
#include "PlaceFolder.h"
#include "TreeRemoval.h"

#include "PlatformKit/FileStatus.h"
#include "PlatformKit/FileOperations.h"
#include "PlatformKit/Json.h"
#include "PlatformKit/Sha256.h"
#include "PlatformKit/SystemError.h"
#include "PlatformKit/Text.h"
#include "PlatformKit/Uuid.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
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

using LeftoverSweep::Entry;
using LeftoverSweep::entriesOf;
using LeftoverSweep::isOlderThan;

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

std::optional<std::chrono::milliseconds> waitFor(InstallDestination::Hold hold)
{
    return hold == InstallDestination::Hold::ifFree ? std::optional(std::chrono::milliseconds(0)) : std::nullopt;
}

// The place's lock file, in the support folder made ours and private first.
std::string lockIn(const std::string& supportFolder, const std::string& key)
{
    PlatformKit::ensureOwnFolder(supportFolder, 0700, PlatformKit::OtherOwner::refused);
    return key + ".lock";
}

// Drops the note unless a later change has written its own since.
void dropNoteIfStill(const std::string& key, const std::string& noteId)
{
    std::optional<PlatformKit::JsonValue> note;
    try {
        note = PendingNote::read(key + ".pending");
    } catch (const std::exception&) {
        return;  // not the note this change wrote
    }
    if (note && note->value("id", "") == noteId && ::unlink((key + ".pending").c_str()) != 0 && errno != ENOENT) {
        std::cerr << "warning: cannot remove " << PlatformKit::visibleControlCharactersOnOneLine(key) << ".pending: "
                  << PlatformKit::errnoText(errno) << '\n';
    }
}

bool exists(const std::string& path)
{
    return !path.empty() && PlatformKit::linkStatus(path).has_value();
}

// The noted tree is there, the very one the note was written for.
bool isNotedTree(const PlatformKit::JsonValue& note, const std::optional<struct stat>& info)
{
    return info && note.value("device", std::uint64_t{0}) == static_cast<std::uint64_t>(info->st_dev)
        && note.value("inode", std::uint64_t{0}) == static_cast<std::uint64_t>(info->st_ino);
}

}  // namespace

std::string InstallDestination::pathKey(const std::string& path)
{
    PlatformKit::Sha256 hasher;
    hasher.update(std::string_view(path));
    const PlatformKit::Sha256Digest digest = hasher.finish();
    return "path-" + PlatformKit::hexLowercase(digest).substr(0, 16);
}

InstallDestination::InstallDestination(InstallationStore& store, const Folder& folder, std::string slug, std::string path,
                                       Hold hold)
    : m_store(&store)
    , m_folderId(folder.id)
    , m_slug(std::move(slug))
    , m_path(std::move(path))
    , m_support(PlatformKit::deletingLastPathComponent(store.file()))
    , m_key(PlatformKit::appendingPathComponent(m_support, "install-" + m_folderId + "-" + m_slug))
    , m_lock(lockIn(m_support, m_key), PlatformKit::FileLock::Mode::exclusive, 0600, waitFor(hold))
{
    putRight(hold);
}

InstallDestination::InstallDestination(const std::string& supportFolder, std::string path, Hold hold)
    : m_path(std::move(path))
    , m_support(supportFolder)
    , m_key(PlatformKit::appendingPathComponent(m_support, "install-" + pathKey(m_path)))
    , m_lock(lockIn(m_support, m_key), PlatformKit::FileLock::Mode::exclusive, 0600, waitFor(hold))
{
    putRight(hold);
}

void InstallDestination::putRight(Hold hold)
{
    LeftoverSweep::Sweep report;
    const PlaceFolder beside(m_path);
    recover(beside);
    // Every other pending change of ours is finished before this one starts; those that
    // finish others' settle nothing themselves. Never waits: a held place is its
    // holder's to finish.
    if (hold == Hold::waiting) {
        PendingChanges::settle(m_support, m_store);
    }
    sweep(beside, report);
    writeNote("hold", std::nullopt, {}, {}, {}, {});
    m_holdNoteId = m_noteId;
}

InstallDestination::~InstallDestination()
{
    // A change that is over, or never began, leaves no note; one whose replaced trees are
    // still to be deleted keeps its own.
    if (m_noteId == m_holdNoteId) {
        clearNote();
    }
}

std::string InstallDestination::downloadFolder(const std::string& supportFolder)
{
    const std::string folder = PlatformKit::appendingPathComponent(supportFolder, "Downloads");
    PlatformKit::ensureOwnFolder(supportFolder, 0700, PlatformKit::OtherOwner::refused);
    PlatformKit::ensureOwnFolder(folder, 0700, PlatformKit::OtherOwner::refused);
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
        try {
            const std::optional<PlatformKit::JsonValue> note = PendingNote::read(entry.path);
            if (!note || !note->contains("installation")) {
                continue;
            }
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
                                   const std::string& staged, const std::string& backup, const Change& extra,
                                   const std::string& retired)
{
    const std::string id = PlatformKit::newUuidString();
    PlatformKit::JsonValue note = PlatformKit::JsonValue::object();
    note["change"] = change;
    note["id"] = id;
    note["destination"] = m_path;
    if (m_store) {
        note["folderId"] = m_folderId;
        note["slug"] = m_slug;
    }
    if (!staged.empty()) {
        const PlatformKit::FileStatus info = PlatformKit::requireLinkStatus(staged, "Cannot inspect");
        note["device"] = info.device;
        note["inode"] = info.inode;
        note["staging"] = staged;
    }
    if (!backup.empty()) {
        note["backup"] = backup;
    }
    if (record) {
        note["installation"] = record->toJson();
    }
    if (extra.retire) {
        note["retire"] = *extra.retire;
    }
    if (!retired.empty()) {
        note["retiredAs"] = retired;
    }
    if (extra.keepOldAs) {
        note["keepOldAs"] = *extra.keepOldAs;
    }
    PlatformKit::writeFileAtomically(m_key + ".pending", note.dump(), 0600);
    // Only a note that is in place is this change's: after a failed write the earlier one
    // is still there, and still the one to clear.
    m_noteId = id;
}

void InstallDestination::clearNote()
{
    if (::unlink((m_key + ".pending").c_str()) != 0 && errno != ENOENT) {
        std::cerr << "warning: cannot remove " << PlatformKit::visibleControlCharactersOnOneLine(m_key) << ".pending: "
                  << PlatformKit::errnoText(errno) << '\n';
    }
}

void InstallDestination::putBack(const std::string& staged, const std::string& backup, const Change& change,
                                 const std::string& retired)
{
    if (!retired.empty() && !exists(*change.retire)) {
        renameOrThrow(retired, *change.retire, "Cannot move back");
    }
    if (exists(staged)) {
        DownloadEngine::swapIn(staged, m_path);
    } else {
        // Nothing was there before, or the old tree still waits under the backup name.
        renameOrThrow(m_path, staged, "Cannot move aside");
        if (exists(backup)) {
            renameOrThrow(backup, m_path, "Cannot move back");
        }
        DownloadEngine::flushExchange(m_path);
    }
}

bool InstallDestination::namesRecord(const Installation& record) const
{
    const std::optional<Installation> stored = m_store->installation(record.folderId, record.productId);
    return stored && stored->toJson() == record.toJson();
}

void InstallDestination::replace(const std::string& staged, const Change& change, const StepHook& hook)
{
    const bool retiring = change.retire && *change.retire != m_path && exists(*change.retire);
    const std::string retired = retiring
        ? PlatformKit::appendingPathComponent(PlatformKit::deletingLastPathComponent(*change.retire),
                                              LeftoverNames::staging(PlatformKit::lastPathComponent(*change.retire)))
        : std::string();
    // Named before the first rename, so a change cut between the two renames is found.
    const std::string backup = DownloadEngine::backupPath(m_path);
    try {
        writeNote("install", change.record, staged, backup, change, retired);
        DownloadEngine::exchange(staged, m_path, backup);
    } catch (...) {
        // Where neither the new tree nor the old one got back in place, the old one waits
        // under the backup name: the note names it until a command of ours has put it
        // back. Should even that note fail, the install's own note stays with the staged
        // tree, and the next command completes the install instead.
        if (!exists(m_path) && exists(backup)) {
            writeNote("restore", std::nullopt, {}, backup, {}, {});
        } else {
            clearNote();
        }
        TreeRemoval::removeTreeOrWarn(staged, "staging");
        throw;
    }
    // From here the new tree is in place and `staged` (or, after two renames cut short,
    // `backup`) holds the old one: nothing may delete that before the record names the
    // new tree.
    try {
        DownloadEngine::flushExchange(m_path);
        reached(hook, InstallStep::swapped);
        if (retiring) {
            renameOrThrow(*change.retire, retired, "Cannot move aside");
            DiskFlush::folder(PlatformKit::deletingLastPathComponent(*change.retire));
        }
        reached(hook, InstallStep::recording);
        if (change.record) {
            m_store->record(*change.record);
        }
        if (change.keepOldAs) {
            const std::string old = exists(staged) ? staged : backup;
            if (exists(old)) {
                renameOrThrow(old, *change.keepOldAs, "Cannot keep");
                DiskFlush::folder(PlatformKit::deletingLastPathComponent(m_path));
            }
        }
    } catch (...) {
        // A record that failed and could not be put back either names the new tree: that
        // stays, with the note, so the next command finishes the change.
        if (change.record && namesRecord(*change.record)) {
            throw;
        }
        // The record is still the old one: the old trees go back so that it names them.
        // Should that fail, the note stays and the next change completes this one.
        try {
            putBack(staged, backup, change, retired);
            clearNote();
            TreeRemoval::removeTreeOrWarn(staged, "staging");
        } catch (const std::exception& error) {
            std::cerr << "warning: cannot put the earlier install back: "
                      << PlatformKit::visibleControlCharactersOnOneLine(error.what()) << '\n';
        }
        throw;
    }
    reached(hook, InstallStep::removingOldTree);
    // The note stays until the replaced trees are gone, so a kill while they are deleted
    // leaves them where the next command of ours finds them.
    std::function<void()> deletion = [staged, backup, retired, work = change.workFolder.value_or(""), key = m_key,
                                      noteId = m_noteId] {
        for (const std::string& old : {staged, backup, retired, work}) {
            if (exists(old)) {
                TreeRemoval::removeTreeOrWarn(old, "backup");
            }
        }
        dropNoteIfStill(key, noteId);
    };
    if (change.removeOldTreeLater) {
        // Later means once this value has let the place go: the deletion takes it again
        // (a change that held it meanwhile has finished this one, and the note is its own).
        change.removeOldTreeLater([deletion = std::move(deletion), key = m_key] {
            try {
                const PlatformKit::FileLock again(key + ".lock", PlatformKit::FileLock::Mode::exclusive);
                deletion();
            } catch (const PlatformKit::FileError& error) {
                std::cerr << "warning: cannot remove the replaced tree yet: "
                          << PlatformKit::visibleControlCharactersOnOneLine(error.what()) << '\n';
            }
        });
    } else {
        deletion();
    }
}

void InstallDestination::remove(const Installation& current, const StepHook& hook)
{
    // Moved away in one step first, so a kill never leaves a half-deleted tree behind a
    // record that still names it; the note names the moved tree until it is gone.
    const std::string parent = PlatformKit::deletingLastPathComponent(m_path);
    const std::string removed =
        PlatformKit::appendingPathComponent(parent, LeftoverNames::staging(PlatformKit::lastPathComponent(m_path)));
    writeNote("remove", current, {}, {}, {}, {});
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
        // A removal of the record that could not be undone keeps the tree out too, with
        // the note, so the next command finishes the change.
        if (!m_store->installation(current.folderId, current.productId)) {
            throw;
        }
        // The record still names the tree: it goes back where the record says it is.
        if (std::rename(removed.c_str(), m_path.c_str()) == 0) {
            clearNote();
        } else {
            std::cerr << "warning: cannot put " << PlatformKit::visibleControlCharactersOnOneLine(m_path) << " back: "
                      << PlatformKit::errnoText(errno) << '\n';
        }
        throw;
    }
    reached(hook, InstallStep::removingOldTree);
    TreeRemoval::removeTreeOrWarn(removed, "removed tree");
    clearNote();
}

void InstallDestination::recover(const PlaceFolder& beside)
{
    const std::string name = PlatformKit::lastPathComponent(m_path);

    // A note this place's change cannot trust is named once and then replaced by its own;
    // nothing it names is touched.
    const std::string notePath = m_key + ".pending";
    bool noted = false;
    std::optional<PlatformKit::JsonValue> note;
    try {
        note = PendingNote::read(notePath);
        noted = note.has_value();
        const PendingNote::Place place{.destination = m_path, .folderId = m_folderId, .slug = m_slug};
        if (const auto why = note ? PendingNote::refusal(*note, place, m_store) : std::nullopt) {
            PendingNote::warnRefused(notePath, *why);
            note.reset();
        }
    } catch (const std::exception& error) {
        noted = true;
        PendingNote::warnRefused(notePath, error.what());
        // A folder under the note's name would keep this change from writing its own.
        if (const auto info = PlatformKit::linkStatus(notePath); info && info->type == PlatformKit::FileType::directory) {
            std::error_code ignored;
            PlatformKit::removeTree(notePath, ignored);
        }
    }
    const std::optional<Installation> record = note && note->contains("installation")
        ? std::optional(Installation::fromJson(note->at("installation")))
        : std::nullopt;
    const bool ours = note.has_value();
    const std::string change = ours ? note->value("change", "") : std::string();
    // Every name the note gives is an entry of the place's folder, reached through it.
    const auto entryNamed = [&](const char* key) { return ours ? beside.entryOf(notedPath(*note, key)) : std::string(); };
    const std::string staged = entryNamed("staging");
    const std::string backup = entryNamed("backup");

    // A swap by two renames cut between them: the staged tree was whole before the first
    // rename, so the change is completed; without it, the old tree goes back.
    if (!beside.exists(name)) {
        const std::optional<struct stat> stagedTree = beside.status(staged);
        if (change == "install" && stagedTree && S_ISDIR(stagedTree->st_mode) && stagedTree->st_uid == ::geteuid()
            && isNotedTree(*note, stagedTree)) {
            beside.renameOrThrow(staged, name, "Cannot move the unpacked files to");
        } else {
            // The noted backup, or (left by earlier versions) the newest one of its name;
            // only one of the user's: another's is no tree of ours to put back.
            std::string newest;
            std::optional<struct stat> newestInfo;
            std::vector<std::string> candidates{backup};
            if (backup.empty()) {
                candidates.clear();
                for (const Entry& entry : beside.entries(
                         [&name](std::string_view entry) { return LeftoverNames::isBackupOf(entry, name); })) {
                    candidates.push_back(entry.name);
                }
            }
            for (const std::string& entry : candidates) {
                const std::optional<struct stat> info = beside.status(entry);
                if (info && info->st_uid == ::geteuid()
                    && (!newestInfo || info->st_ctim.tv_sec > newestInfo->st_ctim.tv_sec)) {
                    newest = entry;
                    newestInfo = info;
                }
            }
            if (!newest.empty() && !beside.rename(newest, name)) {
                const int error = errno;
                // The only copy: the note stays, and the tree is neither swept nor replaced.
                if (!backup.empty()) {
                    PlatformKit::throwFileError("Cannot move " + notedPath(*note, "backup") + " back to", m_path, error);
                }
                std::cerr << "warning: cannot move "
                          << PlatformKit::visibleControlCharactersOnOneLine(
                                 PlatformKit::appendingPathComponent(PlatformKit::deletingLastPathComponent(m_path), newest))
                          << " back: " << PlatformKit::errnoText(error) << '\n';
            }
        }
        if (beside.exists(name)) {
            beside.flush();
        }
    }
    if (!noted) {
        return;
    }

    // A change cut short: the record follows what is on disk.
    const std::string retire = entryNamed("retire");
    const std::string retired = entryNamed("retiredAs");
    if (change == "install" && isNotedTree(*note, beside.status(name))) {
        if (record) {
            m_store->record(*record);
        }
        // The rest of the change: the replaced tree kept, the earlier folder retired.
        const std::string keep = entryNamed("keepOldAs");
        if (!keep.empty() && !beside.exists(keep)) {
            const std::string old = beside.exists(staged) ? staged : backup;
            if (beside.exists(old)) {
                beside.renameOrThrow(old, keep, "Cannot keep");
            }
        }
        if (!retire.empty() && retire != name && beside.exists(retire)) {
            beside.removeTreeOrWarn(retire, "retired tree");
        }
        if (beside.exists(retired)) {
            beside.removeTreeOrWarn(retired, "retired tree");
        }
    } else if (change == "install") {
        // Never exchanged, or put back: an earlier folder moved aside goes back too.
        if (beside.exists(retired) && !retire.empty() && !beside.exists(retire)) {
            beside.renameOrThrow(retired, retire, "Cannot move back");
        }
    } else if (change == "remove" && !beside.exists(name) && record) {
        m_store->remove(record->folderId, record->productId);
    }
    // The note stays until the trees it names are swept (putRight then writes its own), so
    // a kill while they are deleted leaves them to the next command that settles.
}

void InstallDestination::sweep(const PlaceFolder& beside, LeftoverSweep::Sweep& sweep)
{
    const std::string name = PlatformKit::lastPathComponent(m_path);
    // While the tree is missing, a backup of it may be the only copy left.
    const bool present = beside.exists(name);
    const auto leftover = [&](std::string_view entry) {
        return LeftoverNames::isStagingOf(entry, name) || (present && LeftoverNames::isBackupOf(entry, name))
            || LeftoverNames::isEarlierHostWorkBeside(entry);
    };
    for (const Entry& entry : beside.entries(leftover)) {
        // What another user owns there is not a leftover of ours, whatever its name.
        if (entry.owner == ::geteuid()
            && (!LeftoverNames::isEarlierHostWorkBeside(entry.name)
                || (entry.info.type == PlatformKit::FileType::directory && isOlderThan(entry.info, staleAge)))) {
            beside.sweepOut(sweep, entry);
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

    // A store file's temporary copy is only ever half written while its lock is held.
    const std::string note = PlatformKit::lastPathComponent(m_key) + ".pending";
    std::optional<PlatformKit::FileLock> storeLock;
    if (m_store) {
        storeLock.emplace(m_store->file() + ".lock", PlatformKit::FileLock::Mode::exclusive);
    }
    const std::string store = m_store ? PlatformKit::lastPathComponent(m_store->file()) : std::string();
    for (const Entry& entry : entriesOf(m_support)) {
        if (entry.info.type != PlatformKit::FileType::regular) {
            continue;
        }
        if (LeftoverNames::isTemporaryCopyOf(entry.name, note)) {
            sweep.remove(entry);
        } else if (m_store && LeftoverNames::isTemporaryCopyOf(entry.name, store)) {
            sweep.removeCopy(entry, store);
        }
    }
}
