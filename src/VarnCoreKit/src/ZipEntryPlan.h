#pragma once

#include "ZipArchive.h"

#include <cstdint>
#include <string>
#include <vector>

// What an unpacking will write, decided from the central directory alone before anything
// is created: the checks that need no disk, and the order of the writes. Planning takes
// time and memory in proportion to the names' total length, whatever their depth.
namespace VarnCoreKit {

/// One item to create, named by its path below the staging folder ("a/b", no "." or
/// empty components).
struct ZipPlannedItem {
    ZipArchiveEntry entry{};  ///< its name left empty where it is the path itself
    std::string path{};

    /// The entry's name as stored, for messages.
    [[nodiscard]] const std::string& name() const { return entry.name.empty() ? path : entry.name; }
};

/// One folder to create: its name inside its parent, itself one of the plan's folders.
struct ZipPlannedFolder {
    static constexpr std::size_t inRoot = SIZE_MAX;

    std::size_t parent = inRoot;  ///< index in ZipEntryPlan::folders
    std::string name{};
};

struct ZipEntryPlan {
    /// Every folder to create, parents before children: explicit ones and those implied
    /// by deeper entries.
    std::vector<ZipPlannedFolder> folders{};
    /// Folder entries whose stored mode or time is to be applied after the unpacking.
    std::vector<ZipPlannedItem> folderEntries{};
    /// Files, the largest first, so that no thread is left with a big one at the end.
    std::vector<ZipPlannedItem> files{};
    /// Created last, when every file is in place, so that nothing is written through one.
    std::vector<ZipPlannedItem> links{};
    /// The central directory's total of uncompressed sizes (every entry, duplicates too).
    std::uint64_t declaredBytes = 0;
    /// The longest path below the staging folder, in bytes, and the entry that has it.
    std::size_t longestPath = 0;
    std::string longestPathEntry{};

    /// The folder's path below the staging folder ("a/b").
    [[nodiscard]] std::string folderPath(std::size_t index) const;

    /// Throws DownloadError: emptyZip, unsafeEntry (the first unsafe name in directory
    /// order), unpackFailed for an encrypted entry, a compression method libzip cannot
    /// inflate, a name or path longer than a file system holds, declared sizes whose
    /// total passes `boundBytes` (or 64 bits), or an entry below a link.
    [[nodiscard]] static ZipEntryPlan of(std::vector<ZipArchiveEntry> entries, const std::string& zipPath,
                                         std::uint64_t boundBytes);
};

/// Absolute, or with a ".." component.
[[nodiscard]] bool isUnsafeZipEntryName(std::string_view name);

/// "unzip failed (<reason>): <name>", the name cut in the middle when long, so the
/// message stays one short line.
[[nodiscard]] std::string unpackFailure(const std::string& reason, std::string_view name);

}  // namespace VarnCoreKit
