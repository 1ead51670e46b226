/*
 * Moves whole files between disk and memory for the JSON stores, keeping a missing file apart from
 * an unreadable one.
 */
#include "AppPathsKit/JSONStateStore.h"

#include "PlatformKit/FileSystem.h"

using namespace AppPathsKit;

std::optional<std::string> Detail::readStoreFile(const std::string& path)
{
    if (!PlatformKit::fileExists(path))
        return std::nullopt;
    std::optional<std::string> bytes = PlatformKit::readFile(path);
    // Reporting absence here would let a locked save start from the default and overwrite a file
    // that is merely unreadable.
    if (!bytes)
        throw PlatformKit::FileError("cannot read " + path);
    return bytes;
}

void Detail::writeStoreFile(const std::string& path, const PlatformKit::JsonValue& value)
{
    // Encoded before anything is touched, so a value that JSON cannot hold writes nothing.
    const std::string bytes = PlatformKit::writeJson(value, {.pretty = true, .sortedKeys = true, .escapeSlashes = true});
    PlatformKit::createDirectories(PlatformKit::deletingLastPathComponent(path));
    PlatformKit::writeFileAtomically(path, bytes);
}
