#include "InteropKit/HostPlatform.h"

#include "PlatformKit/Environment.h"

using namespace InteropKit;

std::string HostPlatform::cliBinPath(std::string_view name)
{
    std::string path(homebrewBin);
    path += '/';
    path += name;
    return path;
}

std::vector<std::string> HostPlatform::standardBinPaths()
{
    return {std::string(homebrewBin), "/usr/local/bin", PlatformKit::homeDirectory() + "/.local/bin"};
}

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
