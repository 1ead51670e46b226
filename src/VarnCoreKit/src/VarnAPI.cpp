#include "VarnCoreKit/VarnAPI.h"

#include "StateRootKit/HostPaths.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/Uuid.h"

using namespace VarnCoreKit;

std::string VarnAPI::downloadBundle(std::int64_t id, std::stop_token stop)
{
    const std::string file = PlatformKit::appendingPathComponent(
        StateRootKit::HostPaths::temporaryDirectory(),
        "varn-bundle-" + std::to_string(id) + "-" + PlatformKit::newUuidString() + ".zip");
    downloadBundle(id, file, std::move(stop));
    return file;
}
