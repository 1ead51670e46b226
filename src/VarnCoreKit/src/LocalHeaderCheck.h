#pragma once

#include <string>

// A zip whose local headers say something else than its central directory is the shape
// of archives built to show one content to a checker and unpack another. libzip's own
// consistency check also refuses two entries of one name, which an install accepts (the
// later wins), so the headers are compared here.
namespace VarnCoreKit::LocalHeaderCheck {

/// Walks the central directory of the zip open on `zipFd` and compares each entry's local
/// header with it: name, compression method, and (where no data descriptor follows the
/// data) CRC and sizes. Throws ZipArchive::Failure naming the first entry that differs,
/// or a directory that cannot be walked.
void verify(int zipFd);

}  // namespace VarnCoreKit::LocalHeaderCheck
