/*
 * Unpacks a ZIP into a staging folder beside its destination, then swaps the two names, so the
 * destination is not filled in place. unpackBeside makes the staging folder, exchange swaps,
 * flushExchange makes the renames last, and unzip runs them in that order and deletes the old tree
 * at the end. After a swap over an existing destination the staging name holds the old content,
 * which lets unzip put it back when the flush fails. The hooks in swapSeams are shared by all
 * engines and can replace or fail steps of the swap.
 */
#include "VarnCoreKit/DownloadEngine.h"

#include "VarnCoreKit/DiskFlush.h"
#include "VarnCoreKit/DownloadError.h"
#include "VarnCoreKit/ZipExtraction.h"

#include "LeftoverNames.h"
#include "TreeRemoval.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/Sha256.h"
#include "PlatformKit/SystemError.h"
#include "PlatformKit/Text.h"
#include "PlatformKit/UniqueFd.h"
#include "PlatformKit/Uuid.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <span>
#include <unistd.h>
#include <vector>

using namespace VarnCoreKit;

namespace {

// 1 << 20 is 1,048,576 bytes; reading in chunks keeps memory use the same for a file of any size.
constexpr std::size_t digestChunkSize = 1 << 20;

PlatformKit::UniqueFd openForReading(const std::string& path)
{
    PlatformKit::UniqueFd descriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!descriptor.valid()) {
        PlatformKit::throwFileError("Cannot read", path, errno);
    }
    return descriptor;
}

// The new tree in the destination's place by two renames through `backup`, for a file
// system that cannot exchange names. Between them the destination is missing for a
// moment; the next change of ours finishes the swap (InstallDestination).
void swapByTwoRenames(const std::string& staging, const std::string& destination, const std::string& backup)
{
    if (std::rename(destination.c_str(), backup.c_str()) != 0) {
        PlatformKit::throwFileError("Cannot move aside", destination, errno);
    }
    if (const auto& between = DownloadEngine::swapSeams().betweenRenames) {
        between();
    }
    // The move in and the restore both go through here, so an injected error fails both and leaves
    // the destination missing, with the old tree under its backup name.
    const auto moveIn = [](const std::string& from, const std::string& to) {
        if (const int injected = DownloadEngine::swapSeams().moveInError) {
            errno = injected;
            return -1;
        }
        return std::rename(from.c_str(), to.c_str());
    };
    if (moveIn(staging, destination) != 0) {
        // Saved before the restore, which may overwrite errno: the caller is told why the move in
        // failed, not how the restore went.
        const int error = errno;
        if (moveIn(backup, destination) != 0) {
            std::cerr << PlatformKit::visibleControlCharactersOnOneLine("warning: unzip dest restore failed: "
                                                                        + PlatformKit::errnoText(errno))
                      << '\n';
        }
        PlatformKit::throwFileError("Cannot move the unpacked files to", destination, error);
    }
    // The old tree takes the staging name, so the outcome matches a real exchange and unzip finds
    // the old content where it expects it.
    if (std::rename(backup.c_str(), staging.c_str()) != 0) {
        // Left as a backup beside its destination: swept by the next install or removal.
        std::cerr << PlatformKit::visibleControlCharactersOnOneLine("warning: unzip backup cleanup failed: "
                                                                    + PlatformKit::errnoText(errno))
                  << '\n';
    }
}

}  // namespace

std::string DownloadEngine::sha256Hex(const std::string& file) const
{
    const PlatformKit::UniqueFd descriptor = openForReading(file);
    ::posix_fadvise(descriptor.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    try {
        PlatformKit::Sha256 hasher;
        std::vector<std::uint8_t> chunk(digestChunkSize);
        while (true) {
            const ssize_t count = ::read(descriptor.get(), chunk.data(), chunk.size());
            if (count < 0) {
                // A signal interrupted the read before any data arrived, so the same read is tried
                // again.
                if (errno == EINTR) {
                    continue;
                }
                PlatformKit::throwFileError("Cannot read", file, errno);
            }
            if (count == 0) {
                break;
            }
            // A read may return less than a full chunk. Only the first count bytes are hashed,
            // since the rest of the buffer can still hold the chunk before.
            hasher.update(std::span<const std::uint8_t>(chunk.data(), static_cast<std::size_t>(count)));
        }
        return PlatformKit::hexLowercase(hasher.finish());
    } catch (const PlatformKit::CryptoError&) {
        // A failed digest step is never passed off as a digest.
        throw PlatformKit::FileError("Cannot compute the SHA-256 digest of " + file + ".");
    }
}

// 30 seconds, plus 10 for each 100 MiB, fractions included: 250 MiB gives 30 + 10 * 2.5 = 55
// seconds.
double DownloadEngine::unpackTimeout(std::uint64_t unpackedBytes)
{
    constexpr double bytesPerStep = 100.0 * 1024 * 1024;
    return 30 + 10 * (static_cast<double>(unpackedBytes) / bytesPerStep);
}

void DownloadEngine::reportStep(InstallStep step) const
{
    if (m_stepHook) {
        m_stepHook(step);
    }
}

std::string DownloadEngine::unpackBeside(const std::string& zip, const std::string& destination,
                                         const std::function<void()>& zipRead) const
{
    // Judged whole before anything is created: names, links, sizes, local headers.
    ZipExtraction extraction(zip);
    return unpackBeside(extraction, destination, zipRead);
}

std::string DownloadEngine::unpackBeside(int zipFd, const std::string& zip, const std::string& destination) const
{
    ZipExtraction extraction(zipFd, zip);
    return unpackBeside(extraction, destination, {});
}

// On success the returned folder belongs to the caller, who must swap it in or remove it. If the
// extraction throws, its removal is tried here before the exception goes on.
std::string DownloadEngine::unpackBeside(ZipExtraction& extraction, const std::string& destination,
                                         const std::function<void()>& zipRead) const
{
    const std::string parent = PlatformKit::deletingLastPathComponent(destination);
    // A rename cannot cross file systems, so staging goes into the destination's own parent, or
    // into the current folder when the destination has no folder part.
    const std::string staging = PlatformKit::appendingPathComponent(
        parent.empty() ? "." : parent, LeftoverNames::staging(PlatformKit::lastPathComponent(destination)));
    PlatformKit::createDirectories(parent.empty() ? "." : parent);
    // Private while it fills up, whatever the umask, and never one that was there
    // before: the unpacking gives it its final mode.
    if (::mkdir(staging.c_str(), 0700) != 0) {
        PlatformKit::throwFileError("Cannot create the folder", staging, errno);
    }
    try {
        reportStep(InstallStep::unpacking);
        // Writes, checks and flushes the tree (in one flush of its file system after the
        // last write), so the exchange never names unwritten files.
        extraction.extractInto(staging, zipRead);
    } catch (...) {
        TreeRemoval::removeTreeOrWarn(staging, "staging");
        throw;
    }
    return staging;
}

DownloadEngine::SwapSeams& DownloadEngine::swapSeams()
{
    // One instance for the whole process, returned by reference: a changed seam stays in force for
    // every later swap until it is set back.
    static SwapSeams seams;
    return seams;
}

std::string DownloadEngine::backupPath(const std::string& destination)
{
    return PlatformKit::appendingPathComponent(PlatformKit::deletingLastPathComponent(destination),
                                               LeftoverNames::backup(PlatformKit::lastPathComponent(destination)));
}

void DownloadEngine::exchange(const std::string& staging, const std::string& destination, const std::string& backup)
{
    if (!PlatformKit::fileExists(destination)) {
        // RENAME_NOREPLACE refuses a destination that has appeared since the check above. The
        // plain rename, which lacks that guard, is tried only where the flag or the call is not
        // supported.
        if (::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) != 0
            && ((errno != EINVAL && errno != ENOSYS) || std::rename(staging.c_str(), destination.c_str()) != 0)) {
            PlatformKit::throwFileError("Cannot move the unpacked files to", destination, errno);
        }
    } else if (swapSeams().refuseExchange
               || ::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, destination.c_str(), RENAME_EXCHANGE) != 0) {
        // Only EINVAL, ENOSYS or the seam leads on to the two renames. Any other error, such as
        // EACCES, is reported with both trees still in place.
        if (!swapSeams().refuseExchange && errno != EINVAL && errno != ENOSYS) {
            PlatformKit::throwFileError("Cannot move the unpacked files to", destination, errno);
        }
        swapByTwoRenames(staging, destination, backup);
    }
}

// Staging and destination share this parent, so a single flush covers both changed names.
void DownloadEngine::flushExchange(const std::string& destination)
{
    const std::string parent = PlatformKit::deletingLastPathComponent(destination);
    if (const auto& flush = swapSeams().flushParent) {
        flush(parent);
        return;
    }
    DiskFlush::folder(parent);
}

// Calling it again with the same arguments swaps back, provided the destination existed the first
// time; unzip relies on this to restore.
void DownloadEngine::swapIn(const std::string& staging, const std::string& destination)
{
    exchange(staging, destination, backupPath(destination));
    flushExchange(destination);
}

void DownloadEngine::unzip(const std::string& zip, const std::string& destination) const
{
    const std::string parent = PlatformKit::deletingLastPathComponent(destination);
    if (!parent.empty()) {
        PlatformKit::createDirectories(parent);
    }
    const std::string staging = unpackBeside(zip, destination);
    try {
        exchange(staging, destination, backupPath(destination));
    } catch (...) {
        // Whenever exchange throws, staging still names the new tree, so this never deletes the
        // old content.
        TreeRemoval::removeTreeOrWarn(staging, "staging");
        throw;
    }
    try {
        flushExchange(destination);
    } catch (...) {
        // Exchanged but not lasting: the old content goes back before anything is deleted.
        if (PlatformKit::fileExists(staging)) {
            try {
                // Staging is there only if an old tree was swapped out. This second swap returns
                // that tree to the destination, and the new one, now under the staging name, is
                // deleted only after the restore has been flushed too. On a first install there is
                // nothing to put back, so the new tree stays although the error is still thrown.
                swapIn(staging, destination);
                TreeRemoval::removeTreeOrWarn(staging, "staging");
            } catch (const std::exception& error) {
                std::cerr << PlatformKit::visibleControlCharactersOnOneLine(
                                 std::string("warning: unzip dest restore failed: ") + error.what())
                          << '\n';
            }
        }
        // Passes on the flush error that led here; a failed restore is only printed.
        throw;
    }
    // Reported after the flush, so a hook hears of a swap only once it has been made to last.
    reportStep(InstallStep::swapped);
    reportStep(InstallStep::removingOldTree);
    // The staging name now stands for the old tree, hence the label "backup".
    TreeRemoval::removeTreeOrWarn(staging, "backup");
}
