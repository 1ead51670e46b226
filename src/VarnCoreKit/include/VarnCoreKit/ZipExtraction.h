#pragma once

#include "PlatformKit/UniqueFd.h"

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace VarnCoreKit {

struct ZipEntryPlan;

/// Unpacks a zip in this process, on all cores, with every check of an install: the
/// central directory is read and judged before anything is created (the entry count, the
/// directory's size, names and paths a file system can hold, encryption, the declared
/// total against a bound scaled with the zip, entries below a link, local headers that
/// disagree with the directory), then the entries are written below the staging folder's
/// descriptor without following any link, each stopped at its declared size and
/// CRC-checked, all of them together stopped at the bound, the whole tree flushed to disk
/// in one pass at the end, and the finished tree gets the same check as any unpacked
/// tree. Two entries of one name: the later wins. Modes are the stored ones masked with
/// 022 (setuid, setgid and sticky bits dropped); entries from systems without Unix modes
/// get 0644 and 0755, and so does the staging folder itself. Memory stays under 140 MiB
/// for any zip, accepted or refused, on any number of cores: the directory is bounded
/// before libzip reads it, and fewer threads write a zip whose directory or decompressors
/// would take more than a budget.
class ZipExtraction final {
public:
    /// Opens the zip and plans the unpacking; creates nothing. Throws DownloadError:
    /// zipNotFound, listingFailed ("zip listing failed (<reason>): <zip>", a truncated or
    /// inconsistent zip included), emptyZip, unsafeEntry, or unpackFailed ("unzip failed
    /// (<reason>): <entry>") for what could only fail later, for more than `maxEntries`
    /// entries and for a directory of more than `maxDirectoryBytes` or `maxExtraFields`.
    /// Every message is one line of under 200 characters: long names and paths are cut in
    /// the middle.
    explicit ZipExtraction(const std::string& zip);
    /// The same over the open file `zipFd` (the caller's, left open; `zip` names it in
    /// messages): every read is of that file, so a caller that checked it (a signature)
    /// unpacks what it checked, whatever its name leads to meanwhile.
    ZipExtraction(int zipFd, const std::string& zip);
    ~ZipExtraction();
    ZipExtraction(const ZipExtraction&) = delete;
    ZipExtraction& operator=(const ZipExtraction&) = delete;

    /// The central directory's total of uncompressed sizes.
    [[nodiscard]] std::uint64_t declaredBytes() const;

    /// Writes the zip's content into `staging`, an existing empty folder, and checks the
    /// result. Throws DownloadError: unpackFailed with one line naming the first failure
    /// (a path longer than the system names, found before anything is created; a CRC or
    /// size mismatch, a full disk, more written than unpackedBound(), the time limit of
    /// DownloadEngine::unpackTimeout for that bound, a failed flush), or the tree check's
    /// errors; PlatformKit::FileError when the staging folder cannot be opened. Leaves
    /// what it wrote for the caller to remove.
    ///
    /// Once every entry is written the zip is closed and `zipRead` called, before the
    /// tree is flushed: a caller that deletes the zip anyway deletes it there, and the
    /// flush does not write its bytes to disk for nothing. Unpacks once: the zip stays
    /// closed afterwards.
    void extractInto(const std::string& staging, const std::function<void()>& zipRead = {});

    /// The most a zip of this many bytes may unpack to: far above what real bundles
    /// reach, far below what a zip bomb inflates to.
    [[nodiscard]] static std::uint64_t unpackedBound(std::uint64_t zipBytes);

    /// The most entries a zip may hold: what a bundle has, many times over.
    static constexpr std::uint64_t maxEntries = 100'000;

    /// The extra fields common zip tools write in each entry of a bundle's directory: an
    /// extended timestamp (9 bytes) and a Unix owner (15 bytes).
    static constexpr std::uint64_t extraFieldsPerEntry = 2;
    static constexpr std::uint64_t extraFieldsBytesPerEntry = (4 + 5) + (4 + 11);

    /// The largest central directory a zip may have, in bytes: as many records as the
    /// entry bound allows, each with a name of the longest a file system holds (255 bytes)
    /// and those extra fields; 32,500,000 bytes.
    static constexpr std::uint64_t maxDirectoryBytes =
        maxEntries * (46 + NAME_MAX + extraFieldsBytesPerEntry);

    /// The most extra fields a zip's directory may hold, each of which libzip keeps in an
    /// allocation of its own: that many for every entry the bound allows.
    static constexpr std::uint64_t maxExtraFields = maxEntries * extraFieldsPerEntry;

    /// Threads to write with; by default one per core, fewer when the zip's directory is
    /// large (each holds its own copy of it), its decompressors hold much (bzip2), or
    /// threads cannot be started.
    void setThreadCount(unsigned count) { m_threads = count; }

    /// A test seam for this whole process: when set, thread starts beyond this many fail
    /// as they do where the system has no threads to spare.
    struct ThreadSeam {
        std::optional<int> startsLeft{};
    };
    static ThreadSeam& threadSeam();

private:
    /// The zip at the path, opened for reading (invalid when it cannot be).
    [[nodiscard]] static PlatformKit::UniqueFd openedZip(const std::string& zip);
    ZipExtraction(PlatformKit::UniqueFd zipFd, const std::string& zip);

    std::string m_zip;
    PlatformKit::UniqueFd m_zipFd;
    std::unique_ptr<ZipEntryPlan> m_plan;
    std::uint64_t m_bound = 0;
    unsigned m_threads = 0;
    unsigned m_threadsFitting = 1;
};

}  // namespace VarnCoreKit
