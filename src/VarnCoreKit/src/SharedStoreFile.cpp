#include "SharedStoreFile.h"

#include "PlatformKit/Dates.h"

#include <iostream>

using namespace VarnCoreKit;

void SharedStoreFile::preserveUnreadable(const std::string& file)
{
    const auto bytes = PlatformKit::readFile(file);
    if (!bytes) {
        // Unreadable as bytes too: nothing can be kept, and writing over it loses nothing more.
        return;
    }
    std::string stamp = PlatformKit::formatISO8601(PlatformKit::now());
    std::erase(stamp, '-');
    std::erase(stamp, ':');
    std::string copy = file + ".corrupt-" + stamp;
    for (int suffix = 2; PlatformKit::fileExists(copy); ++suffix) {
        copy = file + ".corrupt-" + stamp + "-" + std::to_string(suffix);
    }
    PlatformKit::writeFileAtomically(copy, *bytes);
    std::cerr << "warning: kept the unreadable " << PlatformKit::lastPathComponent(file) << " as "
              << PlatformKit::lastPathComponent(copy) << '\n';
}
