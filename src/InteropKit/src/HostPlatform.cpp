/*
 * Answers where command-line tools live on the host by forwarding to PlatformKit.
 */
#include "InteropKit/HostPlatform.h"

#include "PlatformKit/HostToolFolders.h"

using namespace InteropKit;

std::string HostPlatform::cliBinPath(std::string_view name)
{
    return PlatformKit::HostToolFolders::cliBinPath(name);
}

std::vector<std::string> HostPlatform::standardBinPaths()
{
    return PlatformKit::HostToolFolders::standardBinPaths();
}

// Joins the folders with colons and adds none at either end, so /a and /b give /a:/b.
std::string HostPlatform::pathPrefix()
{
    std::string joined;
    for (const std::string& folder : standardBinPaths()) {
        if (!joined.empty()) {
            joined += ':';
        }
        joined += folder;
    }
    return joined;
}
