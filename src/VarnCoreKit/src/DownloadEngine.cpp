#include "VarnCoreKit/DownloadEngine.h"

#include "VarnCoreKit/DownloadError.h"

#include "VarnCoreKit/DiskFlush.h"
#include "ExtractedTreeCheck.h"
#include "LeftoverNames.h"
#include "TreeRemoval.h"
#include "ZipEntryPlan.h"

#include "CommandKit/ProcessCommandRunner.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/Sha256.h"
#include "PlatformKit/SystemError.h"
#include "PlatformKit/UniqueFd.h"
#include "PlatformKit/Uuid.h"

#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <ftw.h>
#include <sys/stat.h>
#include <iostream>
#include <memory>
#include <optional>
#include <span>
#include <unistd.h>
#include <vector>

using namespace VarnCoreKit;

namespace {

constexpr const char* unzipTool = "/usr/bin/unzip";
constexpr std::size_t digestChunkSize = 1 << 20;

PlatformKit::UniqueFd openForReading(const std::string& path)
{
    PlatformKit::UniqueFd descriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!descriptor.valid()) {
        PlatformKit::throwFileError("Cannot read", path, errno);
    }
    return descriptor;
}

// The new tree in the destination's place by two renames, for a file system that cannot
// exchange names. Between them the destination is missing for a moment; the next install
// or removal of the destination moves the backup back (InstallDestination).
void swapByTwoRenames(const std::string& staging, const std::string& destination)
{
    const std::string parent = PlatformKit::deletingLastPathComponent(destination);
    const std::string backup = PlatformKit::appendingPathComponent(
        parent, LeftoverNames::backup(PlatformKit::lastPathComponent(destination)));
    if (std::rename(destination.c_str(), backup.c_str()) != 0) {
        PlatformKit::throwFileError("Cannot move aside", destination, errno);
    }
    if (const auto& between = DownloadEngine::swapSeams().betweenRenames) {
        between();
    }
    if (std::rename(staging.c_str(), destination.c_str()) != 0) {
        const int error = errno;
        if (std::rename(backup.c_str(), destination.c_str()) != 0) {
            std::cerr << "warning: unzip dest restore failed: " << PlatformKit::errnoText(errno) << '\n';
        }
        PlatformKit::throwFileError("Cannot move the unpacked files to", destination, error);
    }
    if (std::rename(backup.c_str(), staging.c_str()) != 0) {
        // Left as a backup beside its destination: swept by the next install or removal.
        std::cerr << "warning: unzip backup cleanup failed: " << PlatformKit::errnoText(errno) << '\n';
    }
}


// The "N files, X bytes uncompressed, ..." line of a totals listing.
std::optional<std::uint64_t> unpackedSize(const std::string& totals)
{
    const std::size_t marker = totals.find(" bytes uncompressed");
    if (marker == std::string::npos) {
        return std::nullopt;
    }
    std::size_t start = marker;
    while (start > 0 && std::isdigit(static_cast<unsigned char>(totals[start - 1]))) {
        --start;
    }
    if (start == marker) {
        return std::nullopt;
    }
    std::uint64_t bytes = 0;
    const auto [end, error] = std::from_chars(totals.data() + start, totals.data() + marker, bytes);
    if (error != std::errc() || end != totals.data() + marker) {
        return std::nullopt;
    }
    return bytes;
}

// A zip's entries may carry any mode; an installed tree is never writable by others.
int withoutSharedWrite(const char* path, const struct stat* info, int type, struct FTW*)
{
    if ((type == FTW_F || type == FTW_D || type == FTW_DP) && (info->st_mode & 022) != 0
        && ::chmod(path, info->st_mode & 07755) != 0) {
        return errno;
    }
    return 0;
}

bool saysEmpty(const CommandKit::CommandResult& listing)
{
    return listing.stdout.find("Empty zipfile") != std::string::npos;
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
                if (errno == EINTR) {
                    continue;
                }
                PlatformKit::throwFileError("Cannot read", file, errno);
            }
            if (count == 0) {
                break;
            }
            hasher.update(std::span<const std::uint8_t>(chunk.data(), static_cast<std::size_t>(count)));
        }
        return PlatformKit::hexLowercase(hasher.finish());
    } catch (const PlatformKit::CryptoError&) {
        // A failed digest step is never passed off as a digest.
        throw PlatformKit::FileError("Cannot compute the SHA-256 digest of " + file + ".");
    }
}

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

CommandKit::CommandResult DownloadEngine::runUnzipTool(const std::vector<std::string>& arguments, double timeout) const
{
    if (m_runner != nullptr) {
        return m_runner->run(unzipTool, arguments, timeout);
    }
    // Ends with us: a killed install leaves no unzip filling its abandoned staging folder.
    CommandKit::ProcessCommandRunner runner({.endsWithParent = true});
    return runner.run(unzipTool, arguments, timeout);
}

std::uint64_t DownloadEngine::validateZipEntries(const std::string& zip) const
{
    const CommandKit::CommandResult listing = runUnzipTool({"-Z1", zip}, listingTimeout);
    if (saysEmpty(listing)) {
        throw DownloadError("empty zip: " + zip, DownloadError::Kind::emptyZip);
    }
    if (!listing.ok()) {
        throw DownloadError("zip listing failed (" + std::to_string(listing.exitCode)
                                + "): " + (listing.stderr.empty() ? listing.stdout : listing.stderr),
                            DownloadError::Kind::listingFailed);
    }
    std::size_t start = 0;
    bool anyEntry = false;
    const std::string& text = listing.stdout;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view entry = std::string_view(text).substr(start, end - start);
        start = end + 1;
        anyEntry = anyEntry || !entry.empty();
        if (!entry.empty() && isUnsafeZipEntryName(entry)) {
            throw DownloadError("unsafe zip entry: " + std::string(entry), DownloadError::Kind::unsafeEntry);
        }
    }
    if (!anyEntry) {
        throw DownloadError("empty zip: " + zip, DownloadError::Kind::emptyZip);
    }
    const CommandKit::CommandResult totals = runUnzipTool({"-Zt", zip}, listingTimeout);
    const std::optional<std::uint64_t> bytes = totals.ok() ? unpackedSize(totals.stdout) : std::nullopt;
    if (!bytes) {
        throw DownloadError("zip listing failed (" + std::to_string(totals.exitCode) + "): "
                                + (totals.stderr.empty() ? totals.stdout : totals.stderr),
                            DownloadError::Kind::listingFailed);
    }
    return *bytes;
}

void DownloadEngine::runUnzip(const std::string& zip, const std::string& staging, std::uint64_t unpackedBytes) const
{
    const CommandKit::CommandResult result =
        runUnzipTool({"-o", "-q", zip, "-d", staging}, unpackTimeout(unpackedBytes));
    if (!result.ok()) {
        throw DownloadError("unzip failed (" + std::to_string(result.exitCode) + "): " + result.stderr,
                            DownloadError::Kind::unpackFailed);
    }
}

std::string DownloadEngine::unpackBeside(const std::string& zip, const std::string& destination) const
{
    if (!PlatformKit::fileExists(zip)) {
        throw DownloadError("zip not found: " + zip, DownloadError::Kind::zipNotFound);
    }
    const std::uint64_t unpackedBytes = validateZipEntries(zip);

    const std::string parent = PlatformKit::deletingLastPathComponent(destination);
    const std::string staging = PlatformKit::appendingPathComponent(
        parent.empty() ? "." : parent, LeftoverNames::staging(PlatformKit::lastPathComponent(destination)));
    PlatformKit::createDirectories(staging);
    try {
        reportStep(InstallStep::unpacking);
        runUnzip(zip, staging, unpackedBytes);
        ExtractedTreeCheck::validate(staging);
        if (const int result = ::nftw(staging.c_str(), withoutSharedWrite, 32, FTW_PHYS); result != 0) {
            PlatformKit::throwFileError("Cannot set the permissions in", staging, result > 0 ? result : errno);
        }
        DiskFlush::fileSystemOf(staging);
    } catch (...) {
        TreeRemoval::removeTreeOrWarn(staging, "staging");
        throw;
    }
    return staging;
}

DownloadEngine::SwapSeams& DownloadEngine::swapSeams()
{
    static SwapSeams seams;
    return seams;
}

void DownloadEngine::swapIn(const std::string& staging, const std::string& destination)
{
    const std::string parent = PlatformKit::deletingLastPathComponent(destination);
    if (!PlatformKit::fileExists(destination)) {
        if (::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) != 0
            && ((errno != EINVAL && errno != ENOSYS) || std::rename(staging.c_str(), destination.c_str()) != 0)) {
            PlatformKit::throwFileError("Cannot move the unpacked files to", destination, errno);
        }
    } else if (swapSeams().refuseExchange
               || ::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, destination.c_str(), RENAME_EXCHANGE) != 0) {
        if (!swapSeams().refuseExchange && errno != EINVAL && errno != ENOSYS) {
            PlatformKit::throwFileError("Cannot move the unpacked files to", destination, errno);
        }
        swapByTwoRenames(staging, destination);
    }
    DiskFlush::folder(parent);
}

void DownloadEngine::unzip(const std::string& zip, const std::string& destination) const
{
    const std::string parent = PlatformKit::deletingLastPathComponent(destination);
    if (!parent.empty()) {
        PlatformKit::createDirectories(parent);
    }
    const std::string staging = unpackBeside(zip, destination);
    try {
        swapIn(staging, destination);
    } catch (...) {
        TreeRemoval::removeTreeOrWarn(staging, "staging");
        throw;
    }
    reportStep(InstallStep::swapped);
    reportStep(InstallStep::removingOldTree);
    TreeRemoval::removeTreeOrWarn(staging, "backup");
}
