#pragma once

#include "PlatformKit/UniqueFd.h"

#include <cstdint>
#include <memory>
#include <string>

namespace VarnCoreKit {

struct ZipEntryPlan;

/// Unpacks a zip in this process, on all cores, with every check of an install: the
/// central directory is read and judged before anything is created (names, encryption,
/// the declared total against a bound scaled with the zip, entries below a link, local
/// headers that disagree with the directory), then the entries are written below the
/// staging folder's descriptor without following any link, each stopped at its declared
/// size and CRC-checked, flushed to disk by the thread that wrote it, and the finished
/// tree gets the same check as any unpacked tree. Two entries of one name: the later wins.
/// Modes are the stored ones masked with 022 (setuid, setgid and sticky bits dropped);
/// entries from systems without Unix modes get 0644 and 0755.
class ZipExtraction final {
public:
    /// Opens the zip and plans the unpacking; creates nothing. Throws DownloadError:
    /// zipNotFound, listingFailed ("zip listing failed (<reason>): <zip>", a truncated or
    /// inconsistent zip included), emptyZip, unsafeEntry, or unpackFailed ("unzip failed
    /// (<reason>): <entry>") for what could only fail later.
    explicit ZipExtraction(const std::string& zip);
    ~ZipExtraction();
    ZipExtraction(const ZipExtraction&) = delete;
    ZipExtraction& operator=(const ZipExtraction&) = delete;

    /// The central directory's total of uncompressed sizes.
    [[nodiscard]] std::uint64_t declaredBytes() const;

    /// Writes the zip's content into `staging`, an existing empty folder, and checks the
    /// result. Throws DownloadError: unpackFailed with one line naming the first failure
    /// (a CRC or size mismatch, a full disk, the time limit of DownloadEngine::unpackTimeout
    /// for the declared size), or the tree check's errors; PlatformKit::FileError when the
    /// staging folder cannot be opened. Leaves what it wrote for the caller to remove.
    void extractInto(const std::string& staging) const;

    /// The most a zip of this many bytes may unpack to: far above what real bundles
    /// reach, far below what a zip bomb inflates to.
    [[nodiscard]] static std::uint64_t unpackedBound(std::uint64_t zipBytes);

    /// Threads to write with; by default one per core.
    void setThreadCount(unsigned count) { m_threads = count; }

private:
    std::string m_zip;
    PlatformKit::UniqueFd m_zipFd;
    std::unique_ptr<ZipEntryPlan> m_plan;
    unsigned m_threads = 0;
};

}  // namespace VarnCoreKit
