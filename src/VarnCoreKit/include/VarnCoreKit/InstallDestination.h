#pragma once

#include "VarnCoreKit/Folder.h"
#include "VarnCoreKit/InstallStep.h"
#include "VarnCoreKit/Installation.h"
#include "VarnCoreKit/InstallationStore.h"

#include "PlatformKit/FileSystem.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace VarnCoreKit {

namespace LeftoverSweep {
class Sweep;
}
class PlaceFolder;

/// One installed tree's place, held by one install, update, replacement, rollback or
/// removal at a time, and the one way such a tree is replaced or removed.
///
/// Held means an exclusive flock on "install-<key>.lock" in the support folder: <key> is
/// "<folder id>-<slug>" for a product's folder that the installation store records, and
/// "path-<the first 16 hex digits of the path's SHA-256>" for any other tree (a host
/// application, a fleet application). While held, "install-<key>.pending" beside the lock
/// says so; a change rewrites it with every name it will use before it touches the tree,
/// and the note stays until the replaced trees are gone. So every interrupted change of
/// ours, at any step, is found in one folder (PendingChanges). Once held, what a killed change left is put right: a change
/// whose new tree was staged whole is completed (the record written, the replaced tree
/// kept or deleted), one that never reached the exchange is dropped, and the
/// destination's leftovers are deleted, links never followed. All that is done only in a
/// folder PlatformKit::openOwnFolder accepts, through its descriptor, and only to entries
/// of the user's: a staging or backup folder another user owns is never put in place or
/// removed. Taking a place in a refused folder throws that refusal, with nothing touched.
class InstallDestination final {
public:
    using StepHook = std::function<void(InstallStep)>;

    /// Whether taking the place waits for a change that holds it. `ifFree` is for finishing
    /// what others left: it throws PlatformKit::FileError (lockTimedOut) at once when the
    /// place is held, and leaves the other pending changes alone.
    enum class Hold { waiting, ifFree };

    /// A product's folder `<folder>/<slug>`. Blocks until no other change holds the folder,
    /// then finishes every other pending change of ours it can (PendingChanges::settle).
    /// Throws PlatformKit::FileError when the lock cannot be taken, or the store cannot
    /// take a completed change.
    InstallDestination(InstallationStore& store, const Folder& folder, std::string slug, std::string path,
                       Hold hold = Hold::waiting);
    /// Any other tree; `supportFolder` holds its lock and note.
    InstallDestination(const std::string& supportFolder, std::string path, Hold hold = Hold::waiting);
    ~InstallDestination();
    InstallDestination(const InstallDestination&) = delete;
    InstallDestination& operator=(const InstallDestination&) = delete;

    [[nodiscard]] const std::string& path() const { return m_path; }
    /// Where a store bundle for this destination is downloaded while it is held:
    /// "install-<key>.zip" in the downloads folder, so what a killed install was
    /// downloading is found and swept by the next one.
    [[nodiscard]] std::string bundlePath() const;
    /// "Downloads" in the support folder, created owner-only (0700) and refused when it is
    /// a link or another user's; never in a shared temporary folder where another user
    /// could create the name first. Throws PlatformKit::FileError.
    [[nodiscard]] static std::string downloadFolder(const std::string& supportFolder);

    /// The folder names under which a change of the product in the folder was noted as
    /// under way and not finished (read without holding them: a hint of which to hold).
    [[nodiscard]] static std::vector<std::string> notedSlugs(const InstallationStore& store, const Folder& folder,
                                                             std::int64_t productId);

    /// The key of a tree that is no product's folder: "path-" and the first 16 hex digits
    /// of the path's SHA-256.
    [[nodiscard]] static std::string pathKey(const std::string& path);

    /// A new name beside the destination to stage a tree in (on its file system); what a
    /// killed change leaves there is swept by the next one.
    [[nodiscard]] std::string stagingPath() const;

    /// What a replacement does besides putting the staged tree in the destination's place.
    struct Change {
        /// Written once the staged tree is in place (store destinations only).
        std::optional<Installation> record{};
        /// Another tree removed in the same change: the product's folder under its earlier
        /// name. Its destination must be held too.
        std::optional<std::string> retire{};
        /// The replaced tree is kept under this name instead of deleted.
        std::optional<std::string> keepOldAs{};
        /// The folder beside the destination that `staged` was unpacked into, when the
        /// staged tree lies inside it (a host application's whole zip): it is deleted with
        /// the replaced trees, before the note goes, so what a kill leaves of it is swept
        /// by the next command that settles.
        std::optional<std::string> workFolder{};
        /// Takes the deletion of the replaced trees, once the record names the new one, to
        /// run later (a window's worker, after the result is shown); absent: deleted before
        /// replace() returns. Until it runs they wait under names of ours that the next
        /// change of the destination sweeps.
        std::function<void(std::function<void()>)> removeOldTreeLater{};
    };

    /// Puts `staged` (checked and flushed, beside the destination) in the destination's
    /// place: a pending note, the exchange (two renames the note covers where the file
    /// system cannot exchange), a flush of the parent, the record, then the old tree
    /// deleted last (or handed to `removeOldTreeLater`) and the note dropped. A failure
    /// after the exchange (the flush, the record) puts the old trees back, so the record
    /// and the tree agree, unless the failed record names the new tree all the same (the
    /// old one could not go back): the new tree then stays. Where even that fails, or the
    /// new tree stays, the note stays and the next command of ours completes the change;
    /// otherwise `staged` is gone afterwards. The hook sees swapped, recording (it may
    /// throw there) and removingOldTree.
    void replace(const std::string& staged, const Change& change, const StepHook& hook = {});

    /// Removes the tree and the record `current`: renamed aside, the record dropped, then
    /// deleted. When the record cannot be dropped the tree is put back and the error
    /// passed on (unless the old record could not be put back either: the tree then stays
    /// out and the note says so, for the next command to finish). The hook sees swapped (moved aside) and recording (it may throw there).
    void remove(const Installation& current, const StepHook& hook = {});

private:
    void putRight(Hold hold);
    void recover(const PlaceFolder& beside);
    void sweep(const PlaceFolder& beside, LeftoverSweep::Sweep& sweep);
    void writeNote(const std::string& change, const std::optional<Installation>& record, const std::string& staged,
                   const std::string& backup, const Change& extra, const std::string& retired);
    void clearNote();
    void putBack(const std::string& staged, const std::string& backup, const Change& change,
                 const std::string& retired);
    /// The store holds exactly this record (after a failed write too: it holds what the file holds).
    [[nodiscard]] bool namesRecord(const Installation& record) const;

    InstallationStore* m_store = nullptr;
    std::string m_folderId;
    std::string m_slug;
    std::string m_path;
    std::string m_support;
    std::string m_key;  ///< the support folder's "install-<key>"
    std::string m_noteId;      ///< the id of the note this value wrote last
    std::string m_holdNoteId;  ///< the id of the note that says the place is held
    PlatformKit::FileLock m_lock;
};

}  // namespace VarnCoreKit
