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

/// Reads the end record (and its zip64 form) from the tail libzip reads, before anything
/// parses the directory. Throws ZipArchive::Failure when there is none, when libzip could
/// take another for the zip's own (one hidden in the comment), or when the directory it
/// names does not fit before it or cannot hold that many entries.
[[nodiscard]] CentralDirectory locate(int zipFd);

/// Walks the directory's records through a bounded window, keeping none: libzip reads on
/// past the declared count while a directory without zip64 has room for more records, so
/// the count is held to the records before libzip parses them. Answers the number of
/// extra fields, each of which libzip holds in an allocation of its own. Throws
/// ZipArchive::Failure when the directory holds more or fewer records than declared.
[[nodiscard]] std::uint64_t checkRecords(int zipFd, const CentralDirectory& directory);

/// Walks the directory through a bounded window and compares each record with libzip's
/// entry of the same index (name, CRC and sizes, so both read the same directory) and with
/// its local header: name, compression method, CRC and sizes (which a header before a
/// data descriptor may leave 0). Every read is bounded by the file. Throws ZipArchive::Failure
/// naming the first entry that differs, or a directory that cannot be walked.
void verify(int zipFd, const CentralDirectory& directory, std::span<const ZipArchiveEntry> entries);

}  // namespace VarnCoreKit::LocalHeaderCheck
