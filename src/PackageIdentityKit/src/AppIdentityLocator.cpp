/*
 * Searches the file system for the files that describe a tool and hands them to
 * AppIdentity::load(). locate() resolves links first, then tries the bundle layout around the
 * executable, and only without a bundle property list climbs towards the root for a Packaging
 * folder. Existence settles which place is used, and reading comes afterwards, so a damaged file
 * ends the search instead of passing it on to a folder further up.
 */
#include "PackageIdentityKit/AppIdentityLocator.h"

#include "PlatformKit/FileSystem.h"

#include <filesystem>
#include <functional>

using namespace PackageIdentityKit;

namespace {

constexpr const char* packagingIdentity = "Packaging/package-identity.json";
constexpr const char* packagingInfoPlist = "Packaging/Info.plist";

std::optional<std::string> existing(const std::string& path)
{
    if (PlatformKit::fileExists(path)) {
        return path;
    }
    return std::nullopt;
}

/// Visits `start` and the folders above it, at most `maximumClimb` of them, until the
/// visitor answers; stops at the root.
template <class T>
std::optional<T> climb(const std::string& start, const std::function<std::optional<T>(const std::string&)>& visit)
{
    std::string folder = start;
    // The count includes the start folder, so with a limit of 24 at most 23 folders above it are
    // visited.
    for (int visited = 0; visited < AppIdentityLocator::maximumClimb; ++visited) {
        if (auto answer = visit(folder)) {
            return answer;
        }
        const std::string parent = PlatformKit::deletingLastPathComponent(folder);
        // At the root, removing the last component gives the same path or nothing; without this
        // test the root would be visited again until the limit.
        if (parent == folder || parent.empty()) {
            return std::nullopt;
        }
        folder = parent;
    }
    return std::nullopt;
}

/// The folder to climb from: the path itself when it is a folder, else its parent.
std::string startingFolder(const std::string& path)
{
    return PlatformKit::isDirectory(path) ? path : PlatformKit::deletingLastPathComponent(path);
}

// Climbs for one file only. The two public lookups built on this can therefore answer from
// different folders, whereas climbToPackaging() takes both files from the same one.
std::optional<std::string> nearest(const std::string& path, const char* relative)
{
    return climb<std::string>(startingFolder(path), [&](const std::string& folder) {
        return existing(PlatformKit::appendingPathComponent(folder, relative));
    });
}

bool hasPackagingFiles(const std::string& folder)
{
    return PlatformKit::fileExists(PlatformKit::appendingPathComponent(folder, packagingIdentity))
        || PlatformKit::fileExists(PlatformKit::appendingPathComponent(folder, packagingInfoPlist));
}

// A missing file is passed as absent, so its URL stays unset in the result; load() copes with
// either one missing.
std::optional<AppIdentity> loadPackaging(const std::string& folder, const std::string& sourceURL)
{
    return AppIdentity::load(existing(PlatformKit::appendingPathComponent(folder, packagingInfoPlist)),
                             existing(PlatformKit::appendingPathComponent(folder, packagingIdentity)), sourceURL);
}

}  // namespace

std::optional<AppIdentity> AppIdentityLocator::locate(const std::optional<std::string>& executablePath)
{
    if (!executablePath) {
        return std::nullopt;
    }
    // Must come before the folder check: a link in a bin folder that points into a bundle would
    // otherwise be judged by the name bin.
    const std::string resolved = resolveExecutable(*executablePath);
    // If the property list does not exist, the search goes on with the climb, so a plain folder
    // that happens to be called MacOS does no harm.
    if (const auto plist = contentsInfoPlist(resolved); plist && PlatformKit::fileExists(*plist)) {
        return AppIdentity::load(plist, std::nullopt, resolved);
    }
    return climbToPackaging(PlatformKit::deletingLastPathComponent(resolved));
}

std::optional<AppIdentity> AppIdentityLocator::locateApplication(const std::string& folder)
{
    // An existing property list decides here as well: if it does not read, the answer is absent
    // and Packaging is not tried.
    if (const auto plist = existing(PlatformKit::appendingPathComponent(folder, "Contents/Info.plist"))) {
        return AppIdentity::load(plist, std::nullopt, folder);
    }
    if (!hasPackagingFiles(folder)) {
        return std::nullopt;
    }
    return loadPackaging(folder, folder);
}

std::optional<AppIdentity> AppIdentityLocator::climbToPackaging(const std::string& folder)
{
    // The first folder with Packaging/ files decides, whether or not they read.
    const auto packaged = climb<std::string>(folder, [](const std::string& current) -> std::optional<std::string> {
        return hasPackagingFiles(current) ? std::optional<std::string>(current) : std::nullopt;
    });
    if (!packaged) {
        return std::nullopt;
    }
    // Records the folder where the climb began as the source, not the one where the files were
    // found.
    return loadPackaging(*packaged, folder);
}

std::optional<std::string> AppIdentityLocator::contentsInfoPlist(const std::string& executablePath)
{
    const std::string folder = PlatformKit::deletingLastPathComponent(executablePath);
    const std::string name = PlatformKit::lastPathComponent(folder);
    if (name != "MacOS" && name != "Helpers") {
        return std::nullopt;
    }
    // For /A.app/Contents/MacOS/tool this gives /A.app/Contents/Info.plist. The name of the folder
    // above MacOS is not checked.
    return PlatformKit::appendingPathComponent(PlatformKit::deletingLastPathComponent(folder), "Info.plist");
}

std::optional<std::string> AppIdentityLocator::packageIdentityURL(const std::string& path)
{
    return nearest(path, packagingIdentity);
}

std::optional<std::string> AppIdentityLocator::packagingInfoPlistURL(const std::string& path)
{
    return nearest(path, packagingInfoPlist);
}

std::string AppIdentityLocator::resolveExecutable(const std::string& path)
{
    std::error_code error;
    // The error_code form reports file-system failures without throwing, and a path whose last
    // parts do not exist is still resolved as far as it does.
    const auto resolved = std::filesystem::weakly_canonical(path, error);
    return error ? path : resolved.string();
}
