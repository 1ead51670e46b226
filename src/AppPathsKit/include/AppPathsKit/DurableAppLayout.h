#pragma once

#include <string>
#include <string_view>

/// Where an application keeps its durable data: its bundle identifier, its support folder
/// under ~/Library/Application Support, and its SQLite database app.sqlite with the one
/// key-value table app_kv. Folders and files are absolute path strings (where other
/// platforms hand out file URLs).
namespace AppPathsKit::DurableAppLayout {

inline constexpr std::string_view sqliteFileName = "app.sqlite";
inline constexpr std::string_view bundleIDPrefix = "net.kelvane.";

/// The one statement that sets the database up; other tools read this table.
inline constexpr std::string_view createTableStatement =
    "CREATE TABLE IF NOT EXISTS app_kv (\n"
    "    namespace TEXT NOT NULL,\n"
    "    key TEXT NOT NULL,\n"
    "    value TEXT NOT NULL,\n"
    "    updated_at TEXT NOT NULL,\n"
    "    PRIMARY KEY (namespace, key)\n"
    ");";

/// The slug trimmed of white space and line breaks; returned as it is when it already
/// begins with "net.kelvane." or "ai.varn.", else with "net.kelvane." in front.
[[nodiscard]] std::string bundleID(std::string_view slug);

/// <home>/Library/Application Support/<bundleID(slug)>
[[nodiscard]] std::string supportRoot(std::string_view slug, std::string_view home);

/// <supportRoot(slug, home)>/app.sqlite
[[nodiscard]] std::string sqliteURL(std::string_view slug, std::string_view home);

/// The path for display: "~" for the home folder itself, "~/…" below it, else unchanged.
[[nodiscard]] std::string tildePath(std::string_view path, std::string_view home);

/// "~" gives the home folder, "~/rest" the home folder joined with rest; any other path
/// is taken as written, a relative one against the current folder.
[[nodiscard]] std::string expandTilde(std::string_view path, std::string_view home);

/// Creates the parent folder and the database with its app_kv table; calling it again
/// changes nothing. Throws PlatformKit::FileError when the folder cannot be created
/// (before SQLite is touched) and DurableStoreError when SQLite fails; a failed call may
/// leave an empty database file behind.
void ensureDatabase(const std::string& databasePath);

}  // namespace AppPathsKit::DurableAppLayout
