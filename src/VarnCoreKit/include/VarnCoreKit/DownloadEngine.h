#pragma once

#include "VarnCoreKit/InstallStep.h"

#include <cstdint>
#include <functional>
#include <string>

namespace VarnCoreKit {

class ZipExtraction;

/// The file steps of installing from a zip: the SHA-256 digest of a downloaded file, and a
/// safe unpack into a destination folder that replaces the old content only after the new
/// content has been fully unpacked and checked. Knows nothing of products or the network;
/// never moves or deletes the zip.
class DownloadEngine final {
public:
    using StepHook = std::function<void(InstallStep)>;

    DownloadEngine() = default;

    /// The unpacking is stopped after 30 s plus 10 s per 100 MiB of the most the zip may
    /// unpack to (ZipExtraction::unpackedBound), whatever its directory declares.
    [[nodiscard]] static double unpackTimeout(std::uint64_t unpackedBytes);

    /// 64 lower-case hex digits. Reads the file in chunks, so memory does not grow with
    /// its size. Throws PlatformKit::FileError when the file cannot be read.
    [[nodiscard]] std::string sha256Hex(const std::string& file) const;

    /// On return the destination holds exactly the zip's content: unpackBeside(), then
    /// swapIn(), then the old tree is deleted. Throws DownloadError or
    /// PlatformKit::FileError; after any failure the destination holds what it held before.
    void unzip(const std::string& zip, const std::string& destination) const;

    /// Unpacks the zip (in this process, on all cores: ZipExtraction) into a new
    /// ".unzip-<name>-<UUID>" beside the destination (named after the destination's last
    /// component), checks it, leaves no item writable by group or others (set-id bits
    /// never survive the unpack) and flushes what it wrote to disk; answers its path. An
    /// empty zip, entries that are absolute or have a ".." component, and unpacked items
    /// or symbolic links that lead outside the unpacked tree or never resolve are
    /// refused; a failure is one line ("zip listing failed (<reason>): ...", "unzip
    /// failed (<reason>): <entry>"). Nothing is left behind on failure. `zipRead` is
    /// called once the zip is read whole and closed, before the flush (ZipExtraction).
    [[nodiscard]] std::string unpackBeside(const std::string& zip, const std::string& destination,
                                           const std::function<void()>& zipRead = {}) const;
    /// The same from the open file `zipFd` (the caller's, left open; `zip` names it in
    /// messages), never from a name: what a caller checked on that file (a signature) is
    /// what is unpacked, whatever the name leads to meanwhile.
    [[nodiscard]] std::string unpackBeside(int zipFd, const std::string& zip, const std::string& destination) const;

    /// Puts the staged tree in the destination's place in one step (an exchange of the
    /// two names; where the file system cannot exchange, two renames through
    /// ".backup-<name>-<UUID>"), then flushes the parent folder: exchange(), then
    /// flushExchange(). Afterwards `staging` holds the old tree, or nothing when there was
    /// none. Throws PlatformKit::FileError; a failed flush leaves the names exchanged.
    static void swapIn(const std::string& staging, const std::string& destination);

    /// A new ".backup-<name>-<UUID>" beside the destination.
    [[nodiscard]] static std::string backupPath(const std::string& destination);
    /// The exchange of swapIn() alone, through `backup` where it takes two renames (so a
    /// caller can note that name before the first one). Throws PlatformKit::FileError with
    /// both names unchanged.
    static void exchange(const std::string& staging, const std::string& destination, const std::string& backup);
    /// The flush of the destination's parent that makes an exchange last. Throws
    /// PlatformKit::FileError.
    static void flushExchange(const std::string& destination);

    /// Test seams of swapIn(), for this whole process: refuse the exchange as a file
    /// system without it does, a call between the two renames that then stand in, and a
    /// flush of the parent in place of the disk's (one that throws stands for a failed
    /// fsync).
    struct SwapSeams {
        bool refuseExchange = false;
        std::function<void()> betweenRenames{};
        std::function<void(const std::string&)> flushParent{};
        /// Non-zero: the second of the two renames, and the rename that would put the old
        /// tree back, fail with this errno (a file system that fails under the swap).
        int moveInError = 0;
    };
    static SwapSeams& swapSeams();

    /// Runs the deletion of a tree an install replaced. Unset, the install deletes it
    /// before it returns (what the command-line tool keeps: it leaves no hidden copy
    /// behind); a window sets one that hands the deletion to a worker, so the result is
    /// shown first.
    using OldTreeRemoval = std::function<void(std::function<void()>)>;
    void setOldTreeRemoval(OldTreeRemoval removal) { m_oldTreeRemoval = std::move(removal); }
    [[nodiscard]] const OldTreeRemoval& oldTreeRemoval() const { return m_oldTreeRemoval; }

    /// A test seam: called at each InstallStep of an install, in the installing thread.
    void setStepHook(StepHook hook) { m_stepHook = std::move(hook); }
    void reportStep(InstallStep step) const;

private:
    [[nodiscard]] std::string unpackBeside(ZipExtraction& extraction, const std::string& destination,
                                           const std::function<void()>& zipRead) const;

    StepHook m_stepHook{};
    OldTreeRemoval m_oldTreeRemoval{};
};

}  // namespace VarnCoreKit
