/*
 * Derives an application's folder and database path from a slug and a home folder, converts paths
 * to and from their "~" form, and sets up the SQLite file. The path functions nest, bundleID
 * inside supportRoot inside sqliteURL, and take the home folder as an argument; expandTilde also
 * consults the process's current folder. ensureDatabase opens, runs one statement and closes
 * within the call, so no connection outlives it.
 */
#include "AppPathsKit/DurableAppLayout.h"

#include "AppPathsKit/DurableStoreError.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/Text.h"

#include <sqlite3.h>

#include <filesystem>
#include <system_error>
#include <utility>

using namespace AppPathsKit;

namespace {

std::string_view withoutTrailingSlashes(std::string_view path)
{
    // Stops at one character so that the root folder "/" stays "/" instead of becoming empty.
    while (path.size() > 1 && path.back() == '/') {
        path.remove_suffix(1);
    }
    return path;
}

}  // namespace

std::string DurableAppLayout::bundleID(std::string_view slug)
{
    std::string trimmed = PlatformKit::trimWhitespaceAndNewlines(slug);
    // The test is on the trimmed text, so a padded " net.kelvane.demo " is not prefixed twice; an
    // empty slug gives the bare prefix.
    if (trimmed.starts_with(bundleIDPrefix) || trimmed.starts_with("ai.varn.")) {
        return trimmed;
    }
    return std::string(bundleIDPrefix) + trimmed;
}

std::string DurableAppLayout::supportRoot(std::string_view slug, std::string_view home)
{
    return PlatformKit::appendingPathComponent(PlatformKit::appendingPathComponent(home, "Library/Application Support"), bundleID(slug));
}

std::string DurableAppLayout::sqliteURL(std::string_view slug, std::string_view home)
{
    return PlatformKit::appendingPathComponent(supportRoot(slug, home), sqliteFileName);
}

std::string DurableAppLayout::tildePath(std::string_view path, std::string_view home)
{
    const std::string_view target = withoutTrailingSlashes(path);
    const std::string_view homePath = withoutTrailingSlashes(home);
    if (target == homePath) {
        return "~";
    }
    // The character after the home path must be a slash, else /h/ab would count as below /h/a;
    // /h/a/x gives ~/x.
    if (target.size() > homePath.size() && target.starts_with(homePath) && target[homePath.size()] == '/') {
        return "~" + std::string(target.substr(homePath.size()));
    }
    return std::string(target);
}

std::string DurableAppLayout::expandTilde(std::string_view path, std::string_view home)
{
    if (path == "~") {
        return std::string(withoutTrailingSlashes(home));
    }
    if (path.starts_with("~/")) {
        return PlatformKit::appendingPathComponent(home, path.substr(2));
    }
    if (path.starts_with('/')) {
        return std::string(path);
    }
    // A form such as ~bob/x is not expanded and arrives here as a relative path. If the current
    // folder cannot be determined, "/" is the base.
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    return PlatformKit::appendingPathComponent(error ? "/" : current.string(), path);
}

void DurableAppLayout::ensureDatabase(const std::string& databasePath)
{
    const std::string folder = PlatformKit::deletingLastPathComponent(databasePath);
    if (!folder.empty()) {
        PlatformKit::createDirectories(folder);
    }

    sqlite3* database = nullptr;
    const int openCode = sqlite3_open_v2(databasePath.c_str(), &database, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (openCode != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails, so it must be closed here
        // too; closing null does nothing.
        sqlite3_close(database);
        throw DurableStoreError::openFailed(openCode);
    }

    char* message = nullptr;
    const int execCode = sqlite3_exec(database, std::string(createTableStatement).c_str(), nullptr, nullptr, &message);
    if (message != nullptr) {
        // The text is copied before sqlite3_free releases SQLite's buffer.
        std::string text(message);
        sqlite3_free(message);
        sqlite3_close(database);
        throw DurableStoreError::execFailed(std::move(text));
    }
    sqlite3_close(database);
    // Covers a failure code that came without a message.
    if (execCode != SQLITE_OK) {
        throw DurableStoreError::execFailed("sqlite3_exec " + std::to_string(execCode));
    }
}
