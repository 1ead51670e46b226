/*
 * Answers this machine's identity: the stored one if it loads, else a new one that is encoded,
 * decoded again and written to the file. A failure to encode or write gives only a warning, so the
 * caller still gets an identity, but one that was not saved is made anew, with another id, on the
 * next call.
 */
#include "VarnCoreKit/DeviceStore.h"

#include "VarnCoreKit/JSONStores.h"

#include "PlatformKit/FileStatus.h"
#include "PlatformKit/FileSystem.h"
#include "PlatformKit/Uuid.h"

#include <iostream>

using namespace VarnCoreKit;

namespace {

std::string computerName()
{
    return PlatformKit::hostName();
}

}  // namespace

DeviceIdentity DeviceStore::current() const
{
    if (auto stored = JSONStores::load<DeviceIdentity>(m_file)) {
        return std::move(*stored);
    }

    const DeviceIdentity made{
        .deviceId = PlatformKit::newUuidString(),
        .os = "mac",
        .hostname = computerName(),
        .registeredAt = PlatformKit::now(),
    };
    std::string bytes;
    DeviceIdentity identity;
    try {
        bytes = JSONStores::encode(made.toJson());
        // What later loads give back: whole seconds.
        identity = DeviceIdentity::fromJson(PlatformKit::parseJson(bytes));
    } catch (const std::exception& error) {
        std::cerr << "warning: device identity encode failed: " << error.what() << '\n';
        return made;
    }

    try {
        const std::string folder = PlatformKit::deletingLastPathComponent(m_file);
        if (!folder.empty()) {
            PlatformKit::createDirectories(folder);
        }
        // The bytes were complete before the file is touched, so an identity that cannot be
        // encoded leaves no file behind.
        PlatformKit::writeFileAtomically(m_file, bytes, JSONStores::fileMode);
    } catch (const std::exception& error) {
        std::cerr << "warning: device identity persist failed: " << error.what() << '\n';
    }
    return identity;
}
