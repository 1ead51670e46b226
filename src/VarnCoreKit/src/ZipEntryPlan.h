#pragma once

#include "ZipArchive.h"

#include <cstdint>
#include <string>
#include <vector>

// What an unpacking will write, decided from the central directory alone before anything
// is created: the checks that need no disk, and the order of the writes.
namespace VarnCoreKit {

/// One item to create, named by its path below the staging folder ("a/b", no "." or
/// empty components).
struct ZipPlannedItem {
    ZipArchiveEntry entry{};
    std::string path{};
};

struct ZipEntryPlan {
    /// Every folder to create, parents before children: explicit ones and those implied
    /// by deeper entries.
    std::vector<std::string> folders{};
    /// Folder entries whose stored mode or time is to be applied after the unpacking.
    std::vector<ZipPlannedItem> folderEntries{};
    /// Files, the largest first, so that no thread is left with a big one at the end.
    std::vector<ZipPlannedItem> files{};
    /// Created last, when every file is in place, so that nothing is written through one.
    std::vector<ZipPlannedItem> links{};
    /// The central directory's total of uncompressed sizes (every entry, duplicates too).
    std::uint64_t declaredBytes = 0;

    /// Throws DownloadError: emptyZip, unsafeEntry (the first unsafe name in directory
    /// order), unpackFailed for an encrypted entry, a compression method libzip cannot
    /// inflate, a declared total above `boundBytes`, or an entry below a link.
    /// ZipArchive::Failure when the directory cannot be read.
    [[nodiscard]] static ZipEntryPlan of(const ZipArchive& archive, const std::string& zipPath,
                                         std::uint64_t boundBytes);
};

/// Absolute, or with a ".." component.
[[nodiscard]] bool isUnsafeZipEntryName(std::string_view name);

}  // namespace VarnCoreKit
