/*
 * Decides whether the note of an interrupted change may be acted on. The caller reads the note
 * with read, has placeOf derive the place from the note's key and the registered folders, and then
 * passes both to refusal, which compares each path in the note with that place. The order matters,
 * since refusal takes the place as already established. A refusal is a short reason and an empty
 * optional means no objection; warnRefused prints the reason. The checks compare names and look at
 * links and stores, so a note is judged before any path in it is used for a change.
 */
#include "PendingNote.h"

#include "VarnCoreKit/FolderStore.h"
#include "VarnCoreKit/InstallDestination.h"
#include "VarnCoreKit/Installation.h"
#include "VarnCoreKit/InstallationStore.h"

#include "LeftoverNames.h"

#include "AppScanKit/AppScan.h"

#include "PlatformKit/FileStatus.h"
#include "PlatformKit/FileSystem.h"
#include "PlatformKit/Text.h"

#include <algorithm>
#include <cctype>
#include <iostream>
#include <mutex>
#include <set>
#include <stdexcept>
#include <vector>

using namespace VarnCoreKit;

namespace {

// Answers a pointer into the note, valid only while the note lives unchanged. A missing key and a
// value that is no string both give null, so callers that must tell them apart also ask
// note.contains.
const std::string* stringAt(const PlatformKit::JsonValue& note, const char* key)
{
    const auto found = note.find(key);
    return found != note.end() && found->is_string() ? found->get_ptr<const std::string*>() : nullptr;
}

// Empty text is refused, which is what rejects a name that ends right after its dash.
bool isDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The name of an entry beside the destination that the path names, compared as a
// standardized path (so "…/x/" and "…//x" name "x"); absent for any other path.
std::optional<std::string> nameBeside(const std::string& path, const std::string& destination)
{
    // Only the path is standardized here: the destination must already be in that form, or the two
    // parents would not compare equal.
    const std::string plain = PlatformKit::standardizedPath(path);
    if (PlatformKit::deletingLastPathComponent(plain) != PlatformKit::deletingLastPathComponent(destination)) {
        return std::nullopt;
    }
    return PlatformKit::lastPathComponent(plain);
}

// A staging folder of ours beside the destination, or (an application found in an
// unpacked archive) a plain path inside one.
bool isStagedFor(const std::string& path, const std::string& destination)
{
    const std::string parent = PlatformKit::deletingLastPathComponent(destination);
    // The path must equal its standardized form, because only its first component below the parent
    // is checked by name. The slash after the parent keeps out siblings: for the parent "/a",
    // "/ab/x" does not match.
    if (PlatformKit::standardizedPath(path) != path || !path.starts_with(parent + "/")) {
        return false;
    }
    const std::string_view inside = std::string_view(path).substr(parent.size() + 1);
    // For "/a/S/b/X.app" beside "/a/X.app", only "S" has to be a staging name; without a further
    // slash the whole remainder is tested.
    return LeftoverNames::isStagingOf(inside.substr(0, inside.find('/')), PlatformKit::lastPathComponent(destination));
}

// A staged tree (isStagedFor) that is a link or that a link lies on the way to.
bool leadsThroughLink(const std::string& path, const std::string& destination)
{
    std::string walked = PlatformKit::deletingLastPathComponent(destination);
    std::string_view inside = std::string_view(path).substr(walked.size() + 1);
    while (!inside.empty()) {
        const std::size_t slash = inside.find('/');
        walked = PlatformKit::appendingPathComponent(walked, inside.substr(0, slash));
        const std::optional<PlatformKit::FileStatus> info = PlatformKit::linkStatus(walked);
        // A missing component ends the walk with false, as nothing can lie below it; a link ends
        // it with true.
        if (!info || info->type == PlatformKit::FileType::symbolicLink) {
            return info.has_value();
        }
        inside = slash == std::string_view::npos ? std::string_view() : inside.substr(slash + 1);
    }
    return false;
}

// "<bundle>.pre-rollback-<seconds>" or "…-<seconds>-<number>" beside the bundle.
bool isRollbackCopyOf(const std::string& path, const std::string& destination)
{
    const std::optional<std::string> name = nameBeside(path, destination);
    const std::string prefix = PlatformKit::lastPathComponent(destination) + ".pre-rollback-";
    if (!name || !name->starts_with(prefix)) {
        return false;
    }
    const std::string_view rest = std::string_view(*name).substr(prefix.size());
    const std::size_t dash = rest.find('-');
    // "1700" and "1700-2" pass. "1700-" fails on the empty number, and "1700-2-3" fails because
    // the part after the first dash still holds a dash.
    return isDigits(rest.substr(0, dash)) && (dash == std::string_view::npos || isDigits(rest.substr(dash + 1)));
}

// An application bundle's own place: an absolute, plain path ending in "<name>.app".
bool isApplicationPlace(const std::string& path)
{
    // The size test refuses a bare ".app", which has no name before the ending.
    const std::string name = PlatformKit::lastPathComponent(path);
    return path.starts_with('/') && PlatformKit::standardizedPath(path) == path && name.size() > 4
        && name.ends_with(".app") && Installation::isSafeSlug(name);
}

// A place a change of an application's bundle acts on: directly inside a folder the
// programs search for installed applications, or inside a product's folder that the
// installation store records.
bool isApplicationsFolder(const std::string& supportFolder, const std::string& folder)
{
    // The stores are read only when the search roots do not already settle the question.
    if (AppScanKit::AppScan::isSearchedFolder(folder, AppScanKit::AppScan::installSearchRoots())) {
        return true;
    }
    const FolderStore folders(PlatformKit::appendingPathComponent(supportFolder, "folders.json"));
    const InstallationStore installations(PlatformKit::appendingPathComponent(supportFolder, "installations.json"));
    const std::vector<Folder> registered = folders.all();
    for (const Installation& installation : installations.all()) {
        for (const Folder& known : registered) {
            // An installation holds only its folder's id, so its directory can be worked out only
            // together with the registered folder of that id. One whose folder is no longer
            // registered matches nothing.
            if (known.id == installation.folderId
                && PlatformKit::standardizedPath(installation.installDirectory(known)) == folder) {
                return true;
            }
        }
    }
    return false;
}

// Judges the parts of a note that concern the installation store, after refusal has checked the
// change and the place. An empty folderId means an application's own place, where no record or
// retired folder may appear. In a product's folder an install or removal needs a record, while a
// hold or restore may go without one if it retires nothing.
std::optional<std::string> refusalOfRecord(const PlatformKit::JsonValue& note, const PendingNote::Place& place,
                                           const InstallationStore* store)
{
    const bool recorded = note.contains("installation");
    if (place.folderId.empty()) {
        if (recorded || note.contains("retire") || note.contains("retiredAs")) {
            return "it records an install where no product's folder is";
        }
        return std::nullopt;
    }
    if (note.contains("keepOldAs")) {
        return "a product's folder keeps no copy";
    }
    if (!recorded) {
        const std::string* change = stringAt(note, "change");
        if (note.contains("retire") || note.contains("retiredAs") || (change && (*change == "install" || *change == "remove"))) {
            return "it changes a product's folder without a record";
        }
        return std::nullopt;
    }
    Installation record;
    try {
        record = Installation::fromJson(note.at("installation"));
    } catch (const std::exception&) {
        return "its record cannot be read";
    }
    // A slug that belongs to no product gives an empty optional, which differs from every
    // productId, so it is refused here too.
    if (record.folderId != place.folderId || record.slug != place.slug
        || LeftoverNames::productOfSlug(record.slug) != record.productId) {
        return "its record names another folder or product";
    }
    const std::string* retire = stringAt(note, "retire");
    const std::string* retiredAs = stringAt(note, "retiredAs");
    // A retiredAs without a retire is refused, since there would be no folder to give that name
    // to.
    if (!retire) {
        return retiredAs || note.contains("retire") ? std::optional<std::string>("it names no folder to retire")
                                                    : std::nullopt;
    }
    const std::optional<std::string> retireName = nameBeside(*retire, place.destination);
    // The destination's own name is refused, because retiring it would take away the very folder
    // the change is for.
    if (!retireName || *retireName == PlatformKit::lastPathComponent(place.destination)
        || LeftoverNames::productOfSlug(*retireName) != record.productId) {
        return "the folder to retire is no earlier folder of the product";
    }
    // Only the folder the store records for the product may go; once the record names the
    // new folder, the earlier one is no longer there to act on.
    const std::optional<Installation> current = store ? store->installation(record.folderId, record.productId)
                                                      : std::nullopt;
    // The path is rebuilt from the destination's parent and the checked name, not taken from the
    // note's spelling.
    const std::string retirePath = PlatformKit::appendingPathComponent(
        PlatformKit::deletingLastPathComponent(place.destination), *retireName);
    // A mismatch with the store counts only while the folder still exists. Without a store there
    // is no current record, so any existing folder to retire is refused.
    if ((!current || current->slug != *retireName) && PlatformKit::linkStatus(retirePath)) {
        return "the folder to retire is not the one the record names";
    }
    const std::optional<std::string> retiredName = retiredAs ? nameBeside(*retiredAs, place.destination)
                                                             : std::nullopt;
    // The new name must be a staging name of the folder being retired, not of the destination.
    if (retiredAs && (!retiredName || !LeftoverNames::isStagingOf(*retiredName, *retireName))) {
        return "the retired folder's name is not ours";
    }
    return std::nullopt;
}

}  // namespace

// An empty result means that no file is there, which the caller takes for a change finished
// meanwhile. Anything else that is not a JSON object within maximumBytes throws.
std::optional<PlatformKit::JsonValue> PendingNote::read(const std::string& path)
{
    std::optional<std::string> bytes;
    try {
        bytes = PlatformKit::readOwnRegularFileIfExists(path, maximumBytes, PlatformKit::OwnFileLink::refused);
    } catch (const PlatformKit::FileError& error) {
        // Rethrown as a plain runtime_error, so the caller's general handler reports it against
        // the note instead of sorting it by the kind of FileError.
        throw std::runtime_error(error.what());
    }
    if (!bytes) {
        return std::nullopt;
    }
    auto note = PlatformKit::parseJsonIfValid(*bytes);
    if (!note || !note->is_object()) {
        throw std::runtime_error("not a note of ours (no JSON object)");
    }
    return note;
}

std::optional<std::string> PendingNote::refusal(const PlatformKit::JsonValue& note, const Place& place,
                                                const InstallationStore* store)
{
    static const std::vector<std::string> changes{"hold", "install", "remove", "restore"};
    const std::string* change = stringAt(note, "change");
    if (!change || std::find(changes.begin(), changes.end(), *change) == changes.end()) {
        return "it names no change of ours";
    }
    const std::string* destination = stringAt(note, "destination");
    // The texts must be identical: another spelling of the same path is refused.
    if (!destination || *destination != place.destination) {
        return "it names another place";
    }
    const std::string* folderId = stringAt(note, "folderId");
    const std::string* slug = stringAt(note, "slug");
    // An application's place must come without folderId and slug; a product's folder needs both,
    // equal to those of the place.
    if (place.folderId.empty() ? (folderId || slug)
                               : (!folderId || *folderId != place.folderId || !slug || *slug != place.slug)) {
        return "it names another folder";
    }
    const std::string name = PlatformKit::lastPathComponent(place.destination);
    // To stringAt a number or null under one of these keys looks like a missing key, so without
    // this loop the path checks below would skip it.
    for (const char* key : {"staging", "backup", "retire", "retiredAs", "keepOldAs"}) {
        if (note.contains(key) && !stringAt(note, key)) {
            return std::string("its \"") + key + "\" is no path";
        }
    }
    if (const std::string* staging = stringAt(note, "staging")) {
        if (!isStagedFor(*staging, place.destination)) {
            return "its staging name is not ours";
        }
        if (leadsThroughLink(*staging, place.destination)) {
            return "its staging name leads through a link";
        }
    }
    // A path that is not directly beside the destination is tested as an empty name.
    if (const std::string* backup = stringAt(note, "backup");
        backup && !LeftoverNames::isBackupOf(nameBeside(*backup, place.destination).value_or(""), name)) {
        return "its backup name is not ours";
    }
    if (const std::string* keep = stringAt(note, "keepOldAs"); keep && !isRollbackCopyOf(*keep, place.destination)) {
        return "the copy it keeps is not named as ours";
    }
    return refusalOfRecord(note, place, store);
}

// Sets why on each path that answers no place, so the caller has a reason to print. An
// application's destination comes from the note once its key, form and folder are checked; a
// product's is computed from the registered folder, and refusal later compares the note's own
// destination with it.
std::optional<PendingNote::Place> PendingNote::placeOf(const std::string& supportFolder, const std::string& key,
                                                       const PlatformKit::JsonValue& note, std::string& why)
{
    const std::string* destination = stringAt(note, "destination");
    if (!destination) {
        why = "it names no place";
        return std::nullopt;
    }
    if (key.starts_with("path-")) {
        // Keys of other trees are hashes: the note's own place must hash to the key.
        if (key != InstallDestination::pathKey(*destination) || !isApplicationPlace(*destination)) {
            why = "it names no application's place";
            return std::nullopt;
        }
        if (!isApplicationsFolder(supportFolder, PlatformKit::deletingLastPathComponent(*destination))) {
            why = "it names a place outside the folders of applications";
            return std::nullopt;
        }
        return Place{.destination = *destination};
    }
    const std::string* folderId = stringAt(note, "folderId");
    const std::string* slug = stringAt(note, "slug");
    // The key must be the two values joined: folderId "f1" and slug "s" belong to the key "f1-s".
    // This ties the note's contents to its file name.
    if (!folderId || !slug || key != *folderId + "-" + *slug || !LeftoverNames::productOfSlug(*slug)) {
        why = "it names no product's folder";
        return std::nullopt;
    }
    const FolderStore folders(PlatformKit::appendingPathComponent(supportFolder, "folders.json"));
    for (const Folder& folder : folders.all()) {
        if (folder.id == *folderId) {
            return Place{.destination = Installation{.slug = *slug}.installDirectory(folder),
                         .folderId = *folderId,
                         .slug = *slug};
        }
    }
    why = "it names no registered install folder";
    return std::nullopt;
}

void PendingNote::warnRefused(const std::string& notePath, const std::string& why)
{
    // Every change of a command settles the notes again: each note is named once, and
    // only one written anew there since is named again.
    static std::mutex mutex;
    static std::set<std::string> named;
    const std::string line = PlatformKit::visibleControlCharactersOnOneLine("warning: leaving the pending change "
                                                                            + notePath + " alone: " + why);
    // The inode and status change time go only into the remembered text, not the printed line. If
    // the note is gone, the line alone is remembered.
    std::string seen = line;
    if (const std::optional<PlatformKit::FileStatus> info = PlatformKit::linkStatus(notePath)) {
        seen += '\n' + std::to_string(info->inode) + ' '
            + std::to_string(info->statusChangeTime.time_since_epoch().count());
    }
    // Held through the output as well, so the set stays consistent and two warnings from here
    // cannot mix.
    const std::lock_guard lock(mutex);
    if (named.insert(seen).second) {
        std::cerr << line << '\n';
    }
}
