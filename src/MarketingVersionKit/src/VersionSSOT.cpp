/*
 * Keeps each application's marketing version in a small text file of its own and compares it with
 * the version from a property list. Reading and writing both check the application name before
 * touching the disk, while the path functions join whatever they are given. The line feed added on
 * writing is trimmed off again on reading.
 */
#include "MarketingVersionKit/VersionSSOT.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/PathComponent.h"
#include "PlatformKit/Text.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

using namespace MarketingVersionKit;

std::string VersionSSOT::directory(const std::string& root)
{
    return PlatformKit::appendingPathComponent(root, "Versions");
}

std::string VersionSSOT::url(const std::string& root, const std::string& app)
{
    return PlatformKit::appendingPathComponent(directory(root), app);
}

std::optional<std::string> VersionSSOT::version(const std::string& root, const std::string& app)
{
    if (!PlatformKit::isSinglePathComponent(app)) {
        return std::nullopt;
    }
    const auto text = PlatformKit::readFile(url(root, app));
    // A file that is not text holds no version.
    if (!text || !PlatformKit::isValidUtf8(*text)) {
        return std::nullopt;
    }
    std::string trimmed = PlatformKit::trimWhitespaceAndNewlines(*text);
    if (trimmed.empty()) {
        return std::nullopt;
    }
    return trimmed;
}

void VersionSSOT::write(const std::string& root, const std::string& app, const std::string& version)
{
    // Checked before any directory is created, so a bad name leaves no trace on disk.
    if (!PlatformKit::isSinglePathComponent(app)) {
        throw PlatformKit::FileError("Not an application name for a version file: \"" + app + "\"");
    }
    PlatformKit::createDirectories(directory(root));
    PlatformKit::writeFileAtomically(url(root, app), version + "\n");
}

std::vector<std::string> VersionSSOT::apps(const std::string& root)
{
    std::vector<std::string> names;
    std::error_code error;
    // With the error_code overloads a missing directory ends the loop at once instead of throwing;
    // an error while advancing ends it with the names found so far.
    for (std::filesystem::directory_iterator entry(directory(root), error), end; !error && entry != end;
         entry.increment(error)) {
        std::string name = entry->path().filename().string();
        if (!name.starts_with(".")) {
            names.push_back(std::move(name));
        }
    }
    // Directory iteration has no defined order, so sorting keeps the result stable.
    std::sort(names.begin(), names.end());
    return names;
}

// Only the file's side is trimmed: a recorded "1.2.0" differs from "1.2.0 " and also from "1.2".
std::optional<bool> VersionSSOT::drift(const std::string& root, const std::string& app, const std::string& plistVersion)
{
    const auto recorded = version(root, app);
    if (!recorded) {
        return std::nullopt;
    }
    return *recorded != plistVersion;
}
