#include "VarnCoreKit/PendingChanges.h"

#include "VarnCoreKit/Folder.h"
#include "VarnCoreKit/InstallDestination.h"
#include "VarnCoreKit/Installation.h"
#include "VarnCoreKit/InstallationStore.h"
#include "VarnCoreKit/JSONStores.h"

#include "LeftoverNames.h"
#include "LeftoverSweep.h"
#include "PendingNote.h"
#include "TemporaryFolderLook.h"

#include "AppScanKit/AppScan.h"
#include "StateRootKit/HostPaths.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/FileStatus.h"
#include "PlatformKit/HoldingFolder.h"
#include "PlatformKit/Json.h"
#include "PlatformKit/Text.h"
#include "PlatformKit/UniqueFd.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <optional>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

// True when nothing running holds the file `name` in `folder` (a descriptor, or
// AT_FDCWD for a path): a download keeps an exclusive flock on it while it writes, and
// the install that takes it over (HeldArchive) until it is done. A link is never opened.
bool isUnlocked(int folder, const std::string& name)
{
    const PlatformKit::UniqueFd file(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    return file.valid() && ::flock(file.get(), LOCK_EX | LOCK_NB) == 0;
}

// Runs `action` holding `lock`, unless someone else holds it (a running change of the
// place, or a program writing the store).
void whileFree(const std::string& lock, const std::function<void()>& action)
{
    std::optional<PlatformKit::FileLock> held;
    try {
        held.emplace(lock, PlatformKit::FileLock::Mode::exclusive, 0600, std::chrono::milliseconds(0));
    } catch (const PlatformKit::FileError&) {
        return;
    }
    action();
}

// The folders that the walk refused while settling: each folder at fault is said once,
// in the line the list says of it, to the caller when it says them itself.
class FolderRefusals final {
public:
    explicit FolderRefusals(std::vector<PlatformKit::FileError::Refusal>* told) : m_told(told) {}

    void add(const PlatformKit::FileError& error)
    {
        const PlatformKit::FileError::Refusal* why = error.refusal();
        const std::string atFault = why == nullptr ? error.what() : why->culprit.empty() ? why->path : why->culprit;
        if (!m_faults.insert(atFault).second) {
            return;
        }
        if (m_told && why != nullptr) {
            m_told->push_back(*why);
        } else {
            std::cerr << PlatformKit::visibleControlCharactersOnOneLine(PendingChanges::refusedFolderLine(error.what()))
                      << '\n';
        }
    }

private:
    std::vector<PlatformKit::FileError::Refusal>* m_told;
    std::set<std::string> m_faults;
};

bool isRefusal(const PlatformKit::FileError& error)
{
    return error.kind() == PlatformKit::FileError::Kind::refused;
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

// Notes are read only from a support folder of ours that no one else can write to. A
// refused one ends the command that wanted to read it: its refusal is thrown.
bool isOwnPrivateFolder(const std::string& supportFolder)
{
    try {
        return PlatformKit::checkOwnFolder(supportFolder, PlatformKit::OtherOwner::refused);
    } catch (const PlatformKit::FileError& error) {
        if (error.kind() == PlatformKit::FileError::Kind::refused) {
            throw;
        }
        std::cerr << PlatformKit::visibleControlCharactersOnOneLine(std::string("warning: ") + error.what()) << '\n';
        return false;
    }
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

// Holds the place unless a running change holds it (that one puts it right): what a
// change of it left is finished or undone and swept.
void putRightIfFree(const std::string& supportFolder, const PendingNote::Place& place, InstallationStore* store)
{
    if (!store) {
        const InstallDestination held(supportFolder, place.destination, InstallDestination::Hold::ifFree);
    } else {
        const InstallDestination held(*store, Folder{.id = place.folderId}, place.slug, place.destination,
                                      InstallDestination::Hold::ifFree);
    }
}

// Holds the noted place, which finishes or undoes the change. A note that is not ours,
// or names anything a change of ours would not, is named in one warning line and nothing
// it names is touched.
void finish(const std::string& supportFolder, const Entry& entry, InstallationStore* callerStore,
            std::optional<InstallationStore>& ownStore, FolderRefusals& refusals)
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
        putRightIfFree(supportFolder, *place, store);
    } catch (const PlatformKit::FileError& error) {
        if (isRefusal(error) && !destination.empty()) {
            refusals.add(error);  // the place's folder: the note waits, nothing in it is touched
        } else if (error.kind() != PlatformKit::FileError::Kind::lockTimedOut) {
            warnUnfinished(entry.path, destination, error.what());
        }
    } catch (const std::exception& error) {
        warnUnfinished(entry.path, destination, error.what());
    }
}

// The key of a note's temporary copy, ".install-<key>.pending.tmp-<ten letters or
// digits>" (PlatformKit::writeFileAtomically); empty for any other name.
std::string keyOfNoteCopy(std::string_view name)
{
    constexpr std::size_t copyTail = std::string_view(".tmp-0123456789").size();
    if (!name.starts_with('.') || name.size() <= copyTail + 1) {
        return {};
    }
    const std::string_view note = name.substr(1, name.size() - 1 - copyTail);
    return LeftoverNames::isTemporaryCopyOf(name, note) ? placeKeyOf(note, ".pending") : std::string();
}

// The store files of the support folder: each is written while "<name>.lock" is held.
constexpr std::string_view storeFiles[] = {"installations.json", "folders.json", "credentials.env"};

// The store file whose temporary copy `name` is; empty for any other name.
std::string_view storeOfCopy(std::string_view name)
{
    for (const std::string_view store : storeFiles) {
        if (LeftoverNames::isTemporaryCopyOf(name, store)) {
            return store;
        }
    }
    return {};
}

// A store kept behind the user's own link is saved beside the link's target, so a killed
// save leaves its copy there: only in that folder as the walk accepts it, through the
// descriptor it judged, and only under the one name a save of that target makes.
void sweepCopiesBesideLinkedStore(const std::string& supportFolder, const Entry& link, LeftoverSweep::Sweep& sweep)
{
    std::string target;
    try {
        target = PlatformKit::ownFileWritePath(link.path);
    } catch (const PlatformKit::FileError&) {
        return;  // the next save says why it cannot judge the link
    }
    if (target == link.path) {
        return;  // not the user's own link: the next save replaces it
    }
    const std::string folder = PlatformKit::deletingLastPathComponent(target);
    const std::string name = PlatformKit::lastPathComponent(target);
    PlatformKit::UniqueFd opened;
    try {
        opened = PlatformKit::openOwnFolder(folder, PlatformKit::OtherOwner::acceptedWhenClosed);
    } catch (const PlatformKit::FileError&) {
        return;
    }
    if (!opened.valid()) {
        return;
    }
    const auto copyOfTarget = [&name](std::string_view entry) { return LeftoverNames::isTemporaryCopyOf(entry, name); };
    for (const Entry& entry : LeftoverSweep::entriesIn(opened.get(), folder, copyOfTarget)) {
        if (isRegular(entry) && entry.owner == ::geteuid()) {
            whileFree(PlatformKit::appendingPathComponent(supportFolder, link.name + ".lock"),
                      [&] { sweep.removeCopyIn(opened.get(), entry, link.name); });
        }
    }
}

// A note's or a store's temporary copy is half written only while its lock is held: one
// whose lock is free was left by a killed program, whichever place or store it was for.
void sweepTemporaryCopies(const std::string& supportFolder, const std::vector<Entry>& entries,
                          LeftoverSweep::Sweep& sweep)
{
    for (const Entry& entry : entries) {
        if (entry.info.type == PlatformKit::FileType::symbolicLink && entry.owner == ::geteuid()
            && std::find(std::begin(storeFiles), std::end(storeFiles), entry.name) != std::end(storeFiles)) {
            sweepCopiesBesideLinkedStore(supportFolder, entry, sweep);
        }
        if (!isRegular(entry) || entry.owner != ::geteuid()) {
            continue;
        }
        if (const std::string_view store = storeOfCopy(entry.name); !store.empty()) {
            whileFree(PlatformKit::appendingPathComponent(supportFolder, std::string(store) + ".lock"),
                      [&] { sweep.removeCopy(entry, store); });
        } else if (const std::string key = keyOfNoteCopy(entry.name); !key.empty()) {
            whileFree(PlatformKit::appendingPathComponent(supportFolder, "install-" + key + ".lock"),
                      [&] { sweep.remove(entry); });
        }
    }
}

// The destinations in `folder` that a staging or backup folder of ours stands beside (a
// folder of this user's under exactly such a name), as `accepted` takes them. A backup
// counts only beside its tree: without it, the backup is what a change would put back.
// Only a folder that the walk accepts is looked into, through the descriptor it judged; a
// refused one is said, and nothing in it is touched.
std::set<std::string> destinationsWithLeftovers(const std::string& folder,
                                                const std::function<bool(std::string_view)>& accepted,
                                                FolderRefusals& refusals)
{
    std::set<std::string> destinations;
    PlatformKit::UniqueFd opened;
    try {
        opened = PlatformKit::openOwnFolder(folder, PlatformKit::OtherOwner::acceptedWhenClosed);
    } catch (const PlatformKit::FileError& error) {
        if (isRefusal(error)) {
            refusals.add(error);
        } else {
            std::cerr << PlatformKit::visibleControlCharactersOnOneLine(std::string("warning: ") + error.what()) << '\n';
        }
        return destinations;
    }
    if (!opened.valid()) {
        return destinations;
    }
    const auto named = [&](std::string_view name) {
        const std::string_view destination = LeftoverNames::destinationOf(name);
        return !destination.empty() && accepted(destination);
    };
    const std::vector<Entry> entries = LeftoverSweep::entriesIn(opened.get(), folder, named);
    const auto isThere = [&](const std::string& name) {
        struct stat info {};
        return ::fstatat(opened.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
    };
    for (const Entry& entry : entries) {
        const std::string destination(LeftoverNames::destinationOf(entry.name));
        if (entry.info.type == PlatformKit::FileType::directory && entry.owner == ::geteuid()
            && (LeftoverNames::isStagingOf(entry.name, destination) || isThere(destination))) {
            destinations.insert(destination);
        }
    }
    return destinations;
}

bool isNoted(const std::string& supportFolder, const std::string& key)
{
    return PlatformKit::linkStatus(PlatformKit::appendingPathComponent(supportFolder, "install-" + key + ".pending"))
        .has_value();
}

// An application bundle's name, as a place of ours names it.
bool isApplicationName(std::string_view name)
{
    return name.size() > 4 && name.ends_with(".app") && Installation::isSafeSlug(name);
}

// What a change left after its note was gone (a staging folder half deleted by a command
// killed while it swept, the working folder of a host application's replacement) is
// found by its name beside the places of ours: the products' folders in the registered
// install folders and the applications in the folders searched for them. Each such place
// that no note names (a note is finished above, or left to its own place) is held if
// free, which sweeps it. One look into each folder, nothing deeper.
void sweepUnnotedPlaces(const std::string& supportFolder, InstallationStore* callerStore,
                        std::optional<InstallationStore>& ownStore, FolderRefusals& refusals)
{
    const auto put = [&](const PendingNote::Place& place, InstallationStore* store) {
        try {
            putRightIfFree(supportFolder, place, store);
        } catch (const PlatformKit::FileError& error) {
            if (isRefusal(error)) {
                refusals.add(error);
            } else if (error.kind() != PlatformKit::FileError::Kind::lockTimedOut) {
                warnUnfinished({}, place.destination, error.what());
            }
        } catch (const std::exception& error) {
            warnUnfinished({}, place.destination, error.what());
        }
    };
    const std::string foldersFile = PlatformKit::appendingPathComponent(supportFolder, "folders.json");
    const std::vector<Folder> folders =
        JSONStores::loadQuietly<std::vector<Folder>>(foldersFile).value.value_or(std::vector<Folder>{});
    const auto isProductFolder = [](std::string_view name) { return LeftoverNames::productOfSlug(name).has_value(); };
    for (const Folder& folder : folders) {
        for (const std::string& slug :
             destinationsWithLeftovers(PlatformKit::standardizedPath(folder.path), isProductFolder, refusals)) {
            if (!isNoted(supportFolder, folder.id + "-" + slug)) {
                put(PendingNote::Place{.destination = Installation{.slug = slug}.installDirectory(folder),
                                       .folderId = folder.id,
                                       .slug = slug},
                    &storeOf(supportFolder, callerStore, ownStore));
            }
        }
    }
    for (const std::string& root : AppScanKit::AppScan::installSearchRoots()) {
        const std::string folder = PlatformKit::standardizedPath(root);
        for (const std::string& name : destinationsWithLeftovers(folder, isApplicationName, refusals)) {
            const std::string destination = PlatformKit::appendingPathComponent(folder, name);
            if (!isNoted(supportFolder, InstallDestination::pathKey(destination))) {
                put(PendingNote::Place{.destination = destination}, nullptr);
            }
        }
    }
}

// The per-user download folder holds only what our changes and downloads wrote: each
// goes once nothing running holds it.
void sweepDownloads(const std::string& supportFolder, LeftoverSweep::Sweep& sweep)
{
    for (const Entry& entry : LeftoverSweep::entriesOf(PlatformKit::appendingPathComponent(supportFolder, "Downloads"))) {
        const bool fileOrLink = isRegular(entry) || entry.info.type == PlatformKit::FileType::symbolicLink;
        if (const std::string key = placeKeyOf(entry.name, ".zip"); !key.empty() && fileOrLink) {
            whileFree(PlatformKit::appendingPathComponent(supportFolder, "install-" + key + ".lock"),
                      [&] { sweep.remove(entry); });
        } else if (isRegular(entry) && (LeftoverNames::isHeldArchive(entry.name) || isPartialDownload(entry.name))
                   && isUnlocked(AT_FDCWD, entry.path)) {
            sweep.remove(entry);
        }
    }
}

// The shared temporary folder as the sweep may act in it: a descriptor of the folder that
// the one verdict on folders that hold ours took (PlatformKit::openHoldingFolder). Invalid
// when nothing is there or it was refused: where others can move our names, an entry of
// ours under a leftover name may be any file of ours that they renamed so.
PlatformKit::UniqueFd openTemporaryFolder(const std::string& folder)
{
    try {
        return PlatformKit::openHoldingFolder(folder);
    } catch (const PlatformKit::FileError&) {
        return {};  // said by the doctor (PendingChanges::temporaryFolderRefusal)
    }
}

// A shared folder: only what this user owns is looked at, and only under names of ours,
// through the folder the verdict opened. A finished download there is unlocked until its
// caller takes it over, so only a day-old one is taken for abandoned. Names are matched
// before anything is looked up, so the other files there, however many, cost no more
// than reading their names; and once a look found nothing of ours, the folder is not
// listed again (TemporaryFolderLook). `supportEntries` is null when the support folder
// cannot hold that memory.
void sweepSharedTemporaryFolder(const std::string& supportFolder, const std::vector<Entry>* supportEntries,
                                LeftoverSweep::Sweep& sweep)
{
    const std::string folder = StateRootKit::HostPaths::temporaryDirectory();
    const PlatformKit::UniqueFd opened = openTemporaryFolder(folder);
    if (!opened.valid()) {
        return;
    }
    const std::optional<TemporaryFolderLook::State> state = TemporaryFolderLook::stateOf(opened.get());
    if (state && supportEntries && TemporaryFolderLook::isRememberedClean(*supportEntries, *state)) {
        return;
    }
    const uid_t user = ::geteuid();
    const auto ours = [](std::string_view name) {
        return LeftoverNames::isHeldArchive(name) || isPartialDownload(name) || LeftoverNames::isDownloadedBundle(name)
            || LeftoverNames::isEarlierHostWork(name);
    };
    std::optional<std::vector<Entry>> listed = LeftoverSweep::completeEntriesIn(opened.get(), folder, ours);
    bool clean = listed.has_value();
    for (const Entry& entry : std::move(listed).value_or(std::vector<Entry>{})) {
        if (entry.owner != user) {
            continue;
        }
        clean = false;
        const bool stale = LeftoverSweep::isOlderThan(entry.info, staleAge);
        if ((isRegular(entry) && LeftoverNames::isHeldArchive(entry.name)
             && (stale || isUnlocked(opened.get(), entry.name)))
            || (isRegular(entry) && stale
                && (isPartialDownload(entry.name) || LeftoverNames::isDownloadedBundle(entry.name)))
            || (entry.info.type == PlatformKit::FileType::directory && stale
                && LeftoverNames::isEarlierHostWork(entry.name))) {
            sweep.removeIn(opened.get(), entry);
        }
    }
    if (state && supportEntries) {
        TemporaryFolderLook::remember(supportFolder, *supportEntries, *state, clean);
    }
}

}  // namespace

std::optional<PlatformKit::FileError::Refusal> PendingChanges::temporaryFolderRefusal()
{
    try {
        (void)PlatformKit::openHoldingFolder(StateRootKit::HostPaths::temporaryDirectory());
    } catch (const PlatformKit::FileError& error) {
        if (error.refusal() != nullptr) {
            return *error.refusal();
        }
    }
    return std::nullopt;
}

std::string PendingChanges::refusedFolderLine(std::string_view refusal)
{
    return "warning: " + std::string(refusal) + "; nothing in it counts as installed";
}

void PendingChanges::settle(const std::string& supportFolder, InstallationStore* store, Reach reach,
                            std::vector<PlatformKit::FileError::Refusal>* refusedFolders)
{
    LeftoverSweep::Sweep report;
    FolderRefusals refusals(refusedFolders);
    std::optional<InstallationStore> ownStore;
    std::optional<std::vector<Entry>> supportEntries;
    if (isOwnPrivateFolder(supportFolder)) {
        supportEntries = LeftoverSweep::entriesOf(supportFolder);
        for (const Entry& entry : *supportEntries) {
            if (entry.name.starts_with("install-") && entry.name.ends_with(".pending")) {
                finish(supportFolder, entry, store, ownStore, refusals);
            }
        }
        sweepTemporaryCopies(supportFolder, *supportEntries, report);
        sweepDownloads(supportFolder, report);
        if (reach == Reach::everywhere) {
            sweepUnnotedPlaces(supportFolder, store, ownStore, refusals);
        }
    }
    if (reach == Reach::everywhere) {
        sweepSharedTemporaryFolder(supportFolder, supportEntries ? &*supportEntries : nullptr, report);
    }
}
