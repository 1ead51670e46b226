/*
 * Saves the bytes of a store file that no longer decodes under a free name beside it, before
 * apply() writes over the original. A failed read or copy throws, which ends apply() before that
 * write.
 */
#include "SharedStoreFile.h"

#include "PlatformKit/Dates.h"
#include "PlatformKit/FileSystem.h"

#include <iostream>
#include <optional>

using namespace VarnCoreKit;

void SharedStoreFile::preserveUnreadable(const std::string& file)
{
    std::optional<std::string> bytes;
    try {
        bytes = PlatformKit::readOwnRegularFileIfExists(file, JSONStores::maximumFileBytes);
    } catch (const PlatformKit::FileError& error) {
        // What cannot be read cannot be kept either: writing over it would lose it for good.
        throw PlatformKit::FileError("Cannot write " + file + " over a file that cannot be read (" + error.what() +
                                         "); it is left as it is",
                                     error.kind());
    }
    if (!bytes) {
        // Gone meanwhile: there is nothing to keep.
        return;
    }
    std::string stamp = PlatformKit::formatISO8601(PlatformKit::now());
    // "2024-05-01T10:20:30Z" becomes "20240501T102030Z".
    std::erase(stamp, '-');
    std::erase(stamp, ':');
    std::string copy = file + ".corrupt-" + stamp;
    // A second copy with the same stamp ends in "-2", the next in "-3". apply() holds the file's
    // lock during this call, so another apply() cannot take the name between the check and the
    // write.
    for (int suffix = 2; PlatformKit::fileExists(copy); ++suffix) {
        copy = file + ".corrupt-" + stamp + "-" + std::to_string(suffix);
    }
    PlatformKit::writeFileAtomically(copy, *bytes, JSONStores::fileMode);
    std::cerr << "warning: kept the unreadable " << PlatformKit::lastPathComponent(file) << " as "
              << PlatformKit::lastPathComponent(copy) << '\n';
}
