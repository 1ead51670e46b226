#include "VarnCoreKit/PendingChanges.h"

#include "VarnCoreKit/Folder.h"
#include "VarnCoreKit/InstallDestination.h"
#include "VarnCoreKit/InstallationStore.h"

#include "LeftoverSweep.h"

#include "StateRootKit/HostPaths.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/Json.h"
#include "PlatformKit/Text.h"
#include "PlatformKit/UniqueFd.h"

#include <cctype>
#include <chrono>
#include <fcntl.h>
#include <iostream>
#include <optional>
#include <sys/file.h>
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

// A downloaded store bundle under the names earlier versions used.
bool isDownloadedBundle(std::string_view name)
{
    return (name.starts_with("varn-bundle-") || name.starts_with("varn-install-")) && name.ends_with(".zip");
}

// An archive of a feed install or a host-application replacement (HeldArchive).
bool isHeldArchive(std::string_view name)
{
    return (name.starts_with("fennex-") || name.starts_with("host-fennex-")) && name.ends_with(".zip");
}

// The working folders earlier versions of the host-application replacement left.
bool isEarlierHostWork(std::string_view name)
{
    return name.starts_with("host-fennex-");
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

std::optional<PlatformKit::JsonValue> readNote(const std::string& path)
{
    const auto bytes = PlatformKit::readFile(path);
    auto note = bytes ? PlatformKit::parseJsonIfValid(*bytes) : std::nullopt;
    if (!note || !note->is_object() || !note->contains("destination") || !note->at("destination").is_string()) {
        return std::nullopt;  // earlier versions named no place: their own place's next change drops them
    }
    return note;
}

// Holds the noted place, which finishes or undoes the change; skipped while a running
// change holds it (that one finishes it) or when the note does not name its own place.
void finish(const std::string& supportFolder, const Entry& entry, InstallationStore* callerStore,
            std::optional<InstallationStore>& ownStore)
{
    const std::optional<PlatformKit::JsonValue> note = readNote(entry.path);
    if (!note) {
        return;
    }
    const std::string key = entry.name.substr(0, entry.name.size() - std::string_view(".pending").size());
    const std::string destination = note->at("destination").get<std::string>();
    try {
        if (key == "install-" + InstallDestination::pathKey(destination)) {
            const InstallDestination held(supportFolder, destination, InstallDestination::Hold::ifFree);
            return;
        }
        const std::string folderId = note->value("folderId", "");
        const std::string slug = note->value("slug", "");
        if (folderId.empty() || key != "install-" + folderId + "-" + slug
            || PlatformKit::lastPathComponent(destination) != slug) {
            return;
        }
        const std::string storeFile = PlatformKit::appendingPathComponent(supportFolder, "installations.json");
        InstallationStore& store = callerStore && callerStore->file() == storeFile
            ? *callerStore
            : (ownStore ? *ownStore : ownStore.emplace(storeFile));
        const InstallDestination held(store, Folder{.id = folderId}, slug, destination,
                                      InstallDestination::Hold::ifFree);
    } catch (const PlatformKit::FileError& error) {
        if (error.kind() != PlatformKit::FileError::Kind::lockTimedOut) {
            std::cerr << "warning: cannot finish the interrupted change of "
                      << PlatformKit::visibleControlCharactersOnOneLine(destination + ": " + error.what()) << '\n';
        }
    } catch (const std::exception& error) {
        std::cerr << "warning: cannot finish the interrupted change of "
                  << PlatformKit::visibleControlCharactersOnOneLine(destination + ": " + error.what()) << '\n';
    }
}

// The per-user download folder holds only what our changes and downloads wrote: each
// goes once nothing running holds it.
void sweepDownloads(const std::string& supportFolder, LeftoverSweep::Sweep& sweep)
{
    for (const Entry& entry : LeftoverSweep::entriesOf(PlatformKit::appendingPathComponent(supportFolder, "Downloads"))) {
        const bool fileOrLink = isRegular(entry) || entry.info.type == PlatformKit::FileType::symbolicLink;
        if (entry.name.starts_with("install-") && entry.name.ends_with(".zip") && fileOrLink) {
            const std::string key = entry.name.substr(0, entry.name.size() - 4);
            if (isFree(PlatformKit::appendingPathComponent(supportFolder, key + ".lock"))) {
                sweep.remove(entry);
            }
        } else if (isRegular(entry) && (isHeldArchive(entry.name) || isPartialDownload(entry.name))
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
        if ((isRegular(entry) && isHeldArchive(entry.name) && (stale || isUnlocked(entry.path)))
            || (isRegular(entry) && stale && (isPartialDownload(entry.name) || isDownloadedBundle(entry.name)))
            || (entry.info.type == PlatformKit::FileType::directory && stale && isEarlierHostWork(entry.name))) {
            sweep.remove(entry);
        }
    }
}

}  // namespace

void PendingChanges::settle(const std::string& supportFolder, InstallationStore* store)
{
    LeftoverSweep::Sweep report;
    std::optional<InstallationStore> ownStore;
    for (const Entry& entry : LeftoverSweep::entriesOf(supportFolder)) {
        if (isRegular(entry) && entry.name.starts_with("install-") && entry.name.ends_with(".pending")) {
            finish(supportFolder, entry, store, ownStore);
        }
    }
    sweepDownloads(supportFolder, report);
    sweepSharedTemporaryFolder(report);
}
