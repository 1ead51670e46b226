#include "PlatformKit/HostToolFolders.h"

#include "PlatformKit/Environment.h"

using namespace PlatformKit;

std::string HostToolFolders::cliBinPath(std::string_view name)
{
    std::string path(homebrewBin);
    path += '/';
    path += name;
    return path;
}

std::vector<std::string> HostToolFolders::standardBinPaths()
{
    return {std::string(homebrewBin), "/usr/local/bin", homeDirectory() + "/.local/bin"};
}
