#pragma once

#include "ZipArchive.h"

#include <cstdint>
#include <span>

// A zip whose local headers say something else than its central directory is the shape
// of archives built to show one content to a checker and unpack another. libzip's own
// consistency check also refuses two entries of one name, which an install accepts (the
// later wins), so the headers are compared here.
namespace VarnCoreKit::LocalHeaderCheck {

/// Where the central directory lies, as the zip's end record says.
struct CentralDirectory {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint64_t entries = 0;
};

/// Reads the end record (and its zip64 form) from the zip's tail alone, before anything
/// parses the directory. Throws ZipArchive::Failure when there is none, when two could
/// be the zip's own (another one hidden in the comment), or when the directory it names
/// does not fit before it or cannot hold that many entries.
[[nodiscard]] CentralDirectory locate(int zipFd);

/// Walks the directory through a bounded window and compares each record with libzip's
/// entry of the same index (name and sizes, so both read the same directory) and with
/// its local header: name, compression method, and (where no data descriptor follows the
/// data) CRC and sizes. Every read is bounded by the file. Throws ZipArchive::Failure
/// naming the first entry that differs, or a directory that cannot be walked.
void verify(int zipFd, const CentralDirectory& directory, std::span<const ZipArchiveEntry> entries);

}  // namespace VarnCoreKit::LocalHeaderCheck
