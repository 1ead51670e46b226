/*
 * Builds paths where command-line tools are looked for, and lets an environment variable name a
 * tool directly.
 */
#include "PlatformKit/HostToolFolders.h"

#include "PlatformKit/Environment.h"
#include "PlatformKit/FileSystem.h"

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

std::optional<std::string> HostToolFolders::overridingTool(const EnvironmentMap& environment, std::string_view variable)
{
    const auto found = environment.find(std::string(variable));
    // A variable that is set but names no executable file counts as unset, so the caller gets
    // nullopt either way.
    if (found == environment.end() || !isExecutableFile(found->second)) {
        return std::nullopt;
    }
    return found->second;
}
