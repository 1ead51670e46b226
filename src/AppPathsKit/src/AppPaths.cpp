/*
 * Joins strings into paths: the two factories fix the root below the home folder, and the members
 * append a single name to it.
 */
#include "AppPathsKit/AppPaths.h"

#include "PlatformKit/Environment.h"
#include "PlatformKit/FileSystem.h"

using namespace AppPathsKit;

AppPaths AppPaths::applicationSupport(std::string_view folderName)
{
    const std::string support =
        PlatformKit::appendingPathComponent(PlatformKit::homeDirectory(), "Library/Application Support");
    return {PlatformKit::appendingPathComponent(support, folderName)};
}

AppPaths AppPaths::homeDotDir(std::string_view name)
{
    return {PlatformKit::appendingPathComponent(PlatformKit::homeDirectory(), "." + std::string(name))};
}

std::string AppPaths::file(std::string_view name) const
{
    return PlatformKit::appendingPathComponent(root, name);
}

std::string AppPaths::directory(std::string_view name) const
{
    // With root /a and name logs this gives /a/logs/, whereas file gives /a/logs.
    return file(name) + "/";
}
