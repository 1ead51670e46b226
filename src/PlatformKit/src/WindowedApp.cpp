/*
 * Decides from a program's path and its bundle's Info.plist whether it is the executable of a
 * macOS-style app bundle.
 */
#include "PlatformKit/WindowedApp.h"

#include "PlatformKit/Environment.h"
#include "PlatformKit/FileSystem.h"
#include "PlatformKit/PropertyList.h"

bool PlatformKit::isWindowedAppExecutable(const std::string& executablePath)
{
    // Climbs three levels by text: for "/x/Demo.app/Contents/MacOS/Demo" the folders are "MacOS",
    // "Contents" and "Demo.app". The names are tested first, so a program outside such a layout
    // costs no file read.
    const std::string macOSFolder = deletingLastPathComponent(executablePath);
    const std::string contents = deletingLastPathComponent(macOSFolder);
    const std::string bundle = deletingLastPathComponent(contents);
    if (lastPathComponent(macOSFolder) != "MacOS" || lastPathComponent(contents) != "Contents" ||
        !lastPathComponent(bundle).ends_with(".app"))
        return false;
    const auto info = readPropertyList(appendingPathComponent(contents, "Info.plist"));
    if (!info || !info->is_object())
        return false;
    const auto identifier = info->find("CFBundleIdentifier");
    // The identifier must be a non-empty string; a missing key, another type or an empty string
    // all answer false.
    return identifier != info->end() && identifier->is_string() && !identifier->get<std::string>().empty();
}

bool PlatformKit::isRunningAsWindowedApp()
{
    return isWindowedAppExecutable(currentExecutablePath());
}
