/*
 * Loads and saves JSON files for the stores. Reading reports its result as a value: a default
 * RawLoad when there is no file, a parsed value, or a failure with its message. Saving works the
 * other way and lets errors reach the caller as exceptions.
 */
#include "VarnCoreKit/JSONStores.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/Text.h"

#include <cmath>
#include <iostream>
#include <optional>
#include <sys/stat.h>

using namespace VarnCoreKit;

PlatformKit::JsonWriteOptions JSONStores::encoder()
{
    return PlatformKit::JsonWriteOptions{.pretty = true, .sortedKeys = true, .escapeSlashes = true};
}

PlatformKit::TimePoint JSONStores::currentMoment()
{
    // Drops the fraction of a second: 1000.9 becomes 1000.
    return PlatformKit::fromUnixSeconds(std::floor(PlatformKit::unixSeconds(PlatformKit::now())));
}

std::string JSONStores::encode(const PlatformKit::JsonValue& value)
{
    return PlatformKit::writeJson(value, encoder());
}

JSONStores::RawLoad JSONStores::readRaw(const std::string& file)
{
    if (!PlatformKit::fileExists(file)) {
        return RawLoad{};
    }
    struct stat info {};
    // A folder gets its own message before any read is tried. If stat fails, the read below
    // decides the outcome.
    if (::stat(file.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        return RawLoad{LoadOutcome::failed, {}, "The file is a folder."};
    }
    std::optional<std::string> bytes;
    try {
        bytes = PlatformKit::readOwnRegularFileIfExists(file, maximumFileBytes);
    } catch (const PlatformKit::FileError& error) {
        return RawLoad{LoadOutcome::failed, {}, std::string("The file couldn't be read: ") + error.what() + "."};
    }
    if (!bytes) {
        return RawLoad{};  // removed since it was looked at
    }
    try {
        return RawLoad{LoadOutcome::loaded, PlatformKit::parseJson(*bytes), {}};
    } catch (const std::exception& error) {
        // Text that does not parse becomes a failed load, kept apart from a file that is absent.
        return RawLoad{LoadOutcome::failed, {}, error.what()};
    }
}

void JSONStores::warnLoadFailure(const std::string& file, const std::string& error)
{
    std::cerr << PlatformKit::visibleControlCharactersOnOneLine("warning: failed to load "
                                                                + PlatformKit::lastPathComponent(file) + ": " + error)
              << '\n';
}

void JSONStores::persist(const std::string& file, const PlatformKit::JsonValue& value)
{
    const std::string folder = PlatformKit::deletingLastPathComponent(file);
    // A bare file name has no folder part, so there is nothing to create.
    if (!folder.empty()) {
        PlatformKit::createDirectories(folder);
    }
    PlatformKit::writeFileAtomically(PlatformKit::ownFileWritePath(file), encode(value), fileMode);
}
