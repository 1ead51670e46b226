#include "VarnCoreKit/JSONStores.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/SystemError.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <sys/stat.h>

using namespace VarnCoreKit;

PlatformKit::JsonWriteOptions JSONStores::encoder()
{
    return PlatformKit::JsonWriteOptions{.pretty = true, .sortedKeys = true, .escapeSlashes = true};
}

PlatformKit::TimePoint JSONStores::currentMoment()
{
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
    if (::stat(file.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        return RawLoad{LoadOutcome::failed, {}, "The file is a folder."};
    }
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        return RawLoad{LoadOutcome::failed, {}, std::string("The file couldn't be read: ") + PlatformKit::errnoText(errno) + "."};
    }
    std::ostringstream bytes;
    bytes << stream.rdbuf();
    if (stream.bad()) {
        return RawLoad{LoadOutcome::failed, {}, "The file couldn't be read."};
    }
    try {
        return RawLoad{LoadOutcome::loaded, PlatformKit::parseJson(bytes.str()), {}};
    } catch (const std::exception& error) {
        return RawLoad{LoadOutcome::failed, {}, error.what()};
    }
}

void JSONStores::warnLoadFailure(const std::string& file, const std::string& error)
{
    std::cerr << "warning: failed to load " << PlatformKit::lastPathComponent(file) << ": " << error << '\n';
}

void JSONStores::persist(const std::string& file, const PlatformKit::JsonValue& value)
{
    const std::string folder = PlatformKit::deletingLastPathComponent(file);
    if (!folder.empty()) {
        PlatformKit::createDirectories(folder);
    }
    PlatformKit::writeFileAtomically(file, encode(value));
}
