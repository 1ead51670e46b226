/*
 * Finds, on disk, the bundle that holds the localized texts, or the folder inside it with the
 * .lproj entries. The public lookups take the main bundle, turn it into an ordered list of search
 * folders with resourceRoots, and pass that list to the resolve functions, which work from their
 * arguments and the file system. A preferred name is tried first, and after it the folders are
 * scanned. The order of the folders outweighs the rank of a bundle, because ranking happens within
 * one folder at a time. Nothing is cached, so each call reads the disk again.
 */
#include "LocalizationKit/ResourceBundle.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/Text.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <set>

using namespace LocalizationKit;

namespace {

/// Bundle-name prefixes of the library kits we link. Their bundles come after every
/// other bundle, so a kit's own texts never stand in for the application's.
constexpr std::array<std::string_view, 2> dependencyKitPrefixes = {"morvik_", "morvik-"};

// Gives the part after the last dot, without the dot: "a.b.lproj" gives "lproj". A name whose sole
// dot is its first character, such as ".bundle", has no extension. Pass a single path component,
// since a dot in a parent folder's name would count too.
std::string pathExtension(std::string_view name)
{
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) {
        return {};
    }
    return std::string(name.substr(dot + 1));
}

// The extra 1 removes the dot: "App.1.bundle" becomes "App.1". A name that ends in a dot has an
// empty extension and comes back whole.
std::string deletingPathExtension(std::string_view name)
{
    const std::string extension = pathExtension(name);
    return std::string(extension.empty() ? name : name.substr(0, name.size() - extension.size() - 1));
}

// weakly_canonical resolves the part of the path that exists and keeps the rest, so a missing
// folder is no error here. If resolving fails, the path comes back as given.
std::string resolvingSymlinks(const std::string& path)
{
    std::error_code error;
    const auto resolved = std::filesystem::weakly_canonical(path, error);
    return error ? path : resolved.string();
}

/// The entries of a folder in the order the listing gives; empty when it cannot be listed.
std::vector<std::string> listFolder(const std::string& folder)
{
    std::vector<std::string> entries;
    std::error_code error;
    // The error_code overloads keep a missing or unreadable folder from throwing. An error midway
    // ends the loop and keeps the entries read so far.
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        entries.push_back(entry->path().string());
    }
    return entries;
}

/// The candidate bundles of a root, best rank first; equal ranks keep the listing's order.
std::vector<std::string> rankedCandidates(const std::string& root, const std::optional<std::string>& appName)
{
    std::vector<std::string> candidates;
    for (auto& entry : listFolder(root)) {
        // The match is case-sensitive and does not check for a folder. A plain file named like a
        // bundle gets through here, but lprojDirectory finds no entries in it.
        const std::string extension = pathExtension(PlatformKit::lastPathComponent(entry));
        if (extension == "bundle" || extension == "resources") {
            candidates.push_back(std::move(entry));
        }
    }
    std::stable_sort(candidates.begin(), candidates.end(), [&](const std::string& left, const std::string& right) {
        return ResourceBundle::rank(left, appName) < ResourceBundle::rank(right, appName);
    });
    return candidates;
}

/// The first of root/<name>.bundle and root/<name>.resources, over the roots in order,
/// that exists.
std::optional<std::string> firstNamedPath(const std::string& name, const std::vector<std::string>& roots)
{
    // An earlier root wins over a better extension: X.resources in the first root is taken before
    // X.bundle in the second.
    for (const auto& root : roots) {
        for (const char* extension : {".bundle", ".resources"}) {
            std::string path = PlatformKit::appendingPathComponent(root, name + extension);
            if (PlatformKit::fileExists(path)) {
                return path;
            }
        }
    }
    return std::nullopt;
}

// Lets an app name and a bundle name match despite spaces, hyphens and ASCII case: "My App-Pro"
// becomes "myapppro". Underscores stay, because rank uses one as the end of the app name.
std::string normalizedName(std::string_view name)
{
    std::string kept;
    std::copy_if(name.begin(), name.end(), std::back_inserter(kept), [](char c) { return c != ' ' && c != '-'; });
    return PlatformKit::asciiLowercased(kept);
}

}  // namespace

// The caller gets a bundle in every case: the one found, else the fallback, else the main bundle.
// The result alone does not tell which of these it was.
Bundle ResourceBundle::localization(const std::optional<std::string>& preferredName, const std::optional<Bundle>& fallback)
{
    const Bundle mainBundle = Bundle::main();
    if (auto found = resolveLocalization(preferredName, resourceRoots(mainBundle), mainAppName(mainBundle))) {
        return std::move(*found);
    }
    return fallback.value_or(mainBundle);
}

// Runs a search like that of localization but has no fallback, so an absent result tells the
// caller that no .lproj folder was found.
std::optional<LocalizationCatalog> ResourceBundle::localizationCatalog(const std::optional<std::string>& preferredName)
{
    const Bundle mainBundle = Bundle::main();
    if (auto root = resolveLocalizationRoot(preferredName, resourceRoots(mainBundle), mainAppName(mainBundle))) {
        return LocalizationCatalog{std::move(*root)};
    }
    return std::nullopt;
}

// Looks for the given name alone and does not scan for other bundles, so a missing name leads
// straight to the fallback or the main bundle.
Bundle ResourceBundle::named(const std::string& name, const std::optional<Bundle>& fallback)
{
    const Bundle mainBundle = Bundle::main();
    if (auto found = resolveNamed(name, resourceRoots(mainBundle))) {
        return std::move(*found);
    }
    return fallback.value_or(mainBundle);
}

// The order of this list is the search priority, so moving an entry can change which bundle wins
// when several folders hold one.
std::vector<std::string> ResourceBundle::resourceRoots(const Bundle& mainBundle)
{
    // The platform would also search the bundle that holds this code; the kit is linked
    // statically, so that bundle is the main bundle again.
    std::vector<std::string> roots;
    const auto append = [&](std::vector<std::string> more) {
        roots.insert(roots.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    };
    // For an executable at X.app/Contents/MacOS/X this adds Contents/MacOS/Resources and then
    // Contents/Resources, ahead of the bundle's own folders.
    if (const auto& executable = mainBundle.executablePath()) {
        append(helpersAppResourceRootsResolving(*executable));
    }
    roots.push_back(mainBundle.resourcePath());
    roots.push_back(PlatformKit::appendingPathComponent(mainBundle.path(), "Contents/Resources"));
    roots.push_back(mainBundle.path());
    roots.push_back(PlatformKit::deletingLastPathComponent(mainBundle.path()));
    append(helpersAppResourceRootsResolving(mainBundle.path()));
    if (const auto& executable = mainBundle.executablePath()) {
        const std::string folder = PlatformKit::deletingLastPathComponent(*executable);
        std::string resolved = resolvingSymlinks(folder);
        roots.push_back(folder);
        if (PlatformKit::standardizedPath(resolved) != PlatformKit::standardizedPath(folder)) {
            roots.push_back(std::move(resolved));
        }
    }

    std::vector<std::string> unique;
    std::set<std::string> seen;
    for (const auto& root : roots) {
        // A root goes in as written and then with its links resolved. The standardized path is the
        // key for duplicates, while the first spelling met is the one kept, so the priority order
        // survives.
        for (const auto& entry : {root, resolvingSymlinks(root)}) {
            if (seen.insert(PlatformKit::standardizedPath(entry)).second) {
                unique.push_back(entry);
            }
        }
    }
    return unique;
}

std::string ResourceBundle::mainAppName(const Bundle& mainBundle)
{
    // value_or returns a new string, and binding it to a const reference keeps that string alive
    // to the end of the function.
    const std::string& named = mainBundle.executablePath().value_or(mainBundle.path());
    return deletingPathExtension(PlatformKit::lastPathComponent(named));
}

// Covers a program that sits one level below the folder holding Resources: for
// X.app/Contents/Helpers/tool the second root is X.app/Contents/Resources. Repeated roots are left
// for resourceRoots to drop.
std::vector<std::string> ResourceBundle::helpersAppResourceRootsResolving(const std::string& path)
{
    const auto rootsFor = [](const std::string& location) {
        const std::string folder = PlatformKit::deletingLastPathComponent(location);
        return std::array<std::string, 2>{
            PlatformKit::appendingPathComponent(folder, "Resources"),
            PlatformKit::appendingPathComponent(PlatformKit::deletingLastPathComponent(folder), "Resources"),
        };
    };
    const auto direct = rootsFor(path);
    std::vector<std::string> roots(direct.begin(), direct.end());
    // A program started through a link has its resources beside the real file, not beside the
    // link. The link's own neighbours still come first.
    if (const std::string resolved = resolvingSymlinks(path); resolved != path) {
        const auto viaLink = rootsFor(resolved);
        roots.insert(roots.end(), viaLink.begin(), viaLink.end());
    }
    return roots;
}

// A preferred bundle that opens is returned without a check for .lproj entries; that check applies
// to the scanned candidates.
std::optional<Bundle> ResourceBundle::resolveLocalization(const std::optional<std::string>& preferredName,
                                                          const std::vector<std::string>& roots,
                                                          const std::optional<std::string>& appName)
{
    if (preferredName) {
        if (auto found = resolveNamed(*preferredName, roots)) {
            return found;
        }
    }
    for (const auto& root : roots) {
        for (const auto& candidate : rankedCandidates(root, appName)) {
            if (lprojDirectory(candidate)) {
                // A candidate that cannot be opened is passed over, and the scan goes on with the
                // next one.
                if (auto bundle = Bundle::open(candidate)) {
                    return bundle;
                }
            }
        }
    }
    return std::nullopt;
}

std::optional<std::string> ResourceBundle::resolveLocalizationRoot(const std::optional<std::string>& preferredName,
                                                                   const std::vector<std::string>& roots,
                                                                   const std::optional<std::string>& appName)
{
    if (preferredName) {
        if (const auto named = firstNamedPath(*preferredName, roots)) {
            if (auto found = lprojDirectory(*named)) {
                return found;
            }
        }
    }
    for (const auto& root : roots) {
        for (const auto& candidate : rankedCandidates(root, appName)) {
            if (auto found = lprojDirectory(candidate)) {
                return found;
            }
        }
    }
    return std::nullopt;
}

// Opens the first path that exists. If that fails the result is absent, and later roots are not
// tried.
std::optional<Bundle> ResourceBundle::resolveNamed(const std::string& name, const std::vector<std::string>& roots)
{
    if (const auto path = firstNamedPath(name, roots)) {
        return Bundle::open(*path);
    }
    return std::nullopt;
}

// Returns the folder that directly contains the .lproj entries, which may be the candidate itself
// or its Contents/Resources. The flat layout is checked first.
std::optional<std::string> ResourceBundle::lprojDirectory(const std::string& candidate)
{
    for (std::string folder : {candidate, PlatformKit::appendingPathComponent(candidate, "Contents/Resources")}) {
        const auto entries = listFolder(folder);
        const bool holdsLproj = std::any_of(entries.begin(), entries.end(), [](const std::string& entry) {
            return pathExtension(PlatformKit::lastPathComponent(entry)) == "lproj";
        });
        if (holdsLproj) {
            return folder;
        }
    }
    return std::nullopt;
}

// Lower is better: 0 for the app's own bundles, 1 for others, 2 for the linked kits. With the app
// name "My App", "My-App_Core.bundle" becomes "myapp_core", starts with "myapp_" and ranks 0. The
// underscore stops "App" from claiming "AppTools_Core". The app test comes first, so an app that
// shares a kit's prefix still gets 0 for its own bundles.
int ResourceBundle::rank(const std::string& candidate, const std::optional<std::string>& appName)
{
    const std::string bundleName = deletingPathExtension(PlatformKit::lastPathComponent(candidate));
    if (appName && !appName->empty() && normalizedName(bundleName).starts_with(normalizedName(*appName) + "_")) {
        return 0;
    }
    return isDependencyKitBundle(candidate) ? 2 : 1;
}

// Compares the name as written, without normalizedName, so case matters and the hyphen in a prefix
// is significant.
bool ResourceBundle::isDependencyKitBundle(const std::string& candidate)
{
    const std::string bundleName = deletingPathExtension(PlatformKit::lastPathComponent(candidate));
    return std::any_of(dependencyKitPrefixes.begin(), dependencyKitPrefixes.end(),
                       [&](std::string_view prefix) { return bundleName.starts_with(prefix); });
}
