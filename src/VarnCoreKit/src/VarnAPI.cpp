/*
 * Downloads a bundle to a path in the temporary directory, named from the product id, and returns
 * that path once the overload taking a file has returned.
 */
#include "VarnCoreKit/VarnAPI.h"

#include "LeftoverNames.h"

#include "StateRootKit/HostPaths.h"

#include "PlatformKit/FileSystem.h"

using namespace VarnCoreKit;

std::string VarnAPI::downloadBundle(std::int64_t id, std::stop_token stop)
{
    const std::string file = PlatformKit::appendingPathComponent(StateRootKit::HostPaths::temporaryDirectory(),
                                                                 LeftoverNames::downloadedBundle(id));
    downloadBundle(id, file, std::move(stop));
    return file;
}
