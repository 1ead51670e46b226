#include "VarnCoreKit/PendingChanges.h"

#include "VarnCoreKit/Folder.h"
#include "VarnCoreKit/InstallDestination.h"
#include "VarnCoreKit/InstallationStore.h"

#include "LeftoverNames.h"
#include "LeftoverSweep.h"
#include "PendingNote.h"

#include "StateRootKit/HostPaths.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/FileStatus.h"
#include "PlatformKit/Json.h"
#include "PlatformKit/Text.h"
#include "PlatformKit/UniqueFd.h"

#include <cctype>
#include <chrono>
#include <fcntl.h>
#include <iostream>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace VarnCoreKit;
using LeftoverSweep::Entry;

namespace {

// What earlier versions left in the shared temporary folder is this old before it goes
// without a lock to say it is abandoned.
constexpr auto staleAge = std::chrono::hours(24);

bool isRegular(const Entry& entry)
{
    return entry.info.type == PlatformKit::FileType::regular;
}

// A partial download of PlatformKit::URLSession ("CFNetworkDownload_<6 letters>.tmp").
bool isPartialDownload(std::string_view name)
{
    constexpr std::string_view prefix = "CFNetworkDownload_";
    constexpr std::string_view ending = ".tmp";
    if (!name.starts_with(prefix) || !name.ends_with(ending) || name.size() != prefix.size() + 6 + ending.size()) {
        return false;
    }
    for (const char c : name.substr(prefix.size(), 6)) {
        if (std::isalnum(static_cast<unsigned char>(c)) == 0) {
            return false;
        }
    }
    return true;
}

// The key of "install-<key><ending>" when the key is one InstallDestination derives.
std::string placeKeyOf(std::string_view name, std::string_view ending)
{
    constexpr std::string_view lead = "install-";
    if (!name.starts_with(lead) || !name.ends_with(ending)) {
        return {};
    }
    const std::string_view key = name.substr(lead.size(), name.size() - lead.size() - ending.size());
    return LeftoverNames::isPlaceKey(key) ? std::string(key) : std::string();
}

// True when nothing running holds the file: a download keeps an exclusive flock on it
// while it writes, and the install that takes it over (HeldArchive) until it is done. A
// link is never opened.
bool isUnlocked(const std::string& path)
{
    const PlatformKit::UniqueFd file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    return file.valid() && ::flock(file.get(), LOCK_EX | LOCK_NB) == 0;
}

// True when no change holds the place whose lock is `lock`.
bool isFree(const std::string& lock)
{
    try {
        const PlatformKit::FileLock held(lock, PlatformKit::FileLock::Mode::exclusive, 0600, std::chrono::milliseconds(0));
        return true;
    } catch (const PlatformKit::FileError&) {
        return false;
    }
}

void warnUnfinished(const std::string& notePath, const std::string& destination, const std::string& error)
{
    if (destination.empty()) {
        PendingNote::warnRefused(notePath, error);
        return;
    }
    std::cerr << PlatformKit::visibleControlCharactersOnOneLine("warning: cannot finish the interrupted change of "
                                                                + destination + ": " + error)
              << '\n';
}

// Notes are read only from a support folder of ours that no one else can write to; one
// of ours that others can write to is made private first.
bool isOwnPrivateFolder(const std::string& supportFolder)
{
    const std::optional<PlatformKit::FileStatus> info = PlatformKit::linkStatus(supportFolder);
    if (!info) {
        return false;
    }
    try {
        PlatformKit::ensureOwnFolder(supportFolder, 0700, PlatformKit::OtherOwner::refused);
    } catch (const PlatformKit::FileError& error) {
        std::cerr << PlatformKit::visibleControlCharactersOnOneLine(std::string("warning: ") + error.what()) << '\n';
        return false;
    }
    return true;
}

InstallationStore& storeOf(const std::string& supportFolder, InstallationStore* callerStore,
                           std::optional<InstallationStore>& ownStore)
{
    const std::string storeFile = PlatformKit::appendingPathComponent(supportFolder, "installations.json");
    if (callerStore && callerStore->file() == storeFile) {
        return *callerStore;
    }
    return ownStore ? *ownStore : ownStore.emplace(storeFile);
}

// Holds the noted place, which finishes or undoes the change; skipped while a running
// change holds it (that one finishes it). A note that is not ours, or names anything a
// change of ours would not, is named in one warning line and nothing it names is touched.
void finish(const std::string& supportFolder, const Entry& entry, InstallationStore* callerStore,
            std::optional<InstallationStore>& ownStore)
{
    constexpr std::string_view prefix = "install-";
    constexpr std::string_view ending = ".pending";
    const std::string key = entry.name.substr(prefix.size(), entry.name.size() - prefix.size() - ending.size());
    std::string destination;
    try {
        const std::optional<PlatformKit::JsonValue> note = PendingNote::read(entry.path);
        if (!note) {
            return;  // finished meanwhile
        }
        std::string why;
        const std::optional<PendingNote::Place> place = PendingNote::placeOf(supportFolder, key, *note, why);
        InstallationStore* store =
            place && !place->folderId.empty() ? &storeOf(supportFolder, callerStore, ownStore) : nullptr;
        if (const std::optional<std::string> refused = place ? PendingNote::refusal(*note, *place, store) : why) {
            PendingNote::warnRefused(entry.path, *refused);
            return;
        }
        destination = place->destination;
        if (!store) {
            const InstallDestination held(supportFolder, destination, InstallDestination::Hold::ifFree);
        } else {
            const InstallDestination held(*store, Folder{.id = place->folderId}, place->slug, destination,
                                          InstallDestination::Hold::ifFree);
        }
    } catch (const PlatformKit::FileError& error) {
        if (error.kind() != PlatformKit::FileError::Kind::lockTimedOut) {
            warnUnfinished(entry.path, destination, error.what());
        }
    } catch (const std::exception& error) {
        warnUnfinished(entry.path, destination, error.what());
    }
}

// The per-user download folder holds only what our changes and downloads wrote: each
// goes once nothing running holds it.
void sweepDownloads(const std::string& supportFolder, LeftoverSweep::Sweep& sweep)
{
    for (const Entry& entry : LeftoverSweep::entriesOf(PlatformKit::appendingPathComponent(supportFolder, "Downloads"))) {
        const bool fileOrLink = isRegular(entry) || entry.info.type == PlatformKit::FileType::symbolicLink;
        if (const std::string key = placeKeyOf(entry.name, ".zip"); !key.empty() && fileOrLink) {
            if (isFree(PlatformKit::appendingPathComponent(supportFolder, "install-" + key + ".lock"))) {
                sweep.remove(entry);
            }
        } else if (isRegular(entry) && (LeftoverNames::isHeldArchive(entry.name) || isPartialDownload(entry.name))
                   && isUnlocked(entry.path)) {
            sweep.remove(entry);
        }
    }
}

// A shared folder: only what this user owns is looked at, and only under names of ours.
// A finished download there is unlocked until its caller takes it over, so only a day-old
// one is taken for abandoned.
void sweepSharedTemporaryFolder(LeftoverSweep::Sweep& sweep)
{
    const uid_t user = ::geteuid();
    for (const Entry& entry : LeftoverSweep::entriesOf(StateRootKit::HostPaths::temporaryDirectory())) {
        if (entry.owner != user) {
            continue;
        }
        const bool stale = LeftoverSweep::isOlderThan(entry.info, staleAge);
        if ((isRegular(entry) && LeftoverNames::isHeldArchive(entry.name) && (stale || isUnlocked(entry.path)))
            || (isRegular(entry) && stale && (isPartialDownload(entry.name) || LeftoverNames::isDownloadedBundle(entry.name)))
            || (entry.info.type == PlatformKit::FileType::directory && stale
                && LeftoverNames::isEarlierHostWork(entry.name))) {
            sweep.remove(entry);
        }
    }
}

}  // namespace

void PendingChanges::settle(const std::string& supportFolder, InstallationStore* store)
{
    LeftoverSweep::Sweep report;
    std::optional<InstallationStore> ownStore;
    if (isOwnPrivateFolder(supportFolder)) {
        for (const Entry& entry : LeftoverSweep::entriesOf(supportFolder)) {
            if (entry.name.starts_with("install-") && entry.name.ends_with(".pending")) {
                finish(supportFolder, entry, store, ownStore);
            }
        }
        sweepDownloads(supportFolder, report);
    }
    sweepSharedTemporaryFolder(report);
}
