/*
 * Tests how a slug becomes a bundle identifier, a support folder and a database path, how the home
 * is shortened to a tilde and expanded again, and how the database is created. The path tests pass
 * the home as a plain text and compare strings. The database tests work on real files in a
 * temporary home and use SQLite directly to look at the result, independently of the code under
 * test.
 */
#include "AppPathsKit/DurableAppLayout.h"

#include "AppPathsKit/DurableStoreError.h"

#include "TempHome.h"

#include "PlatformKit/FileSystem.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

using namespace AppPathsKit;

namespace {

// Every schema object of the database as "type name: sql".
std::vector<std::string> schemaOf(const std::string& databasePath)
{
    // Opened read-only, so that looking at a missing database does not create one. A failed open
    // gives an empty list, which then differs from the expected schema.
    sqlite3* database = nullptr;
    std::vector<std::string> rows;
    if (sqlite3_open_v2(databasePath.c_str(), &database, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        // Automatic indexes have a NULL sql column, and building a std::string from a null pointer
        // is undefined, hence IFNULL. Ordering by name fixes the sequence for the comparison:
        // app_kv comes before sqlite_autoindex_app_kv_1.
        sqlite3_prepare_v2(database, "SELECT type, name, IFNULL(sql, '') FROM sqlite_master ORDER BY name", -1, &statement, nullptr);
        // If preparing failed, the statement is null and the loop is skipped; sqlite3_finalize
        // accepts null.
        while (statement != nullptr && sqlite3_step(statement) == SQLITE_ROW) {
            const auto column = [statement](int index) { return std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, index))); };
            rows.push_back(column(0) + " " + column(1) + ": " + column(2));
        }
        sqlite3_finalize(statement);
    }
    // Needed after a failed open too, since SQLite usually hands back a handle that still has to
    // be released.
    sqlite3_close(database);
    return rows;
}

}  // namespace

// A known prefix counts only with its dot: "ai.varn.store" is kept, while "ai.varnish" and
// "net.kelvanex" are treated as bare slugs and prefixed. Trimming also removes the ideographic
// space U+3000 but leaves inner spaces alone, and an empty slug yields the bare prefix.
TEST(DurableAppLayoutTest, BundleIDTrimsAndPrefixesOnlyBareSlugs)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"dorvale", "net.kelvane.dorvale"},
        {" \tdorvale\n", "net.kelvane.dorvale"},
        {"net.kelvane.hub", "net.kelvane.hub"},
        {"\u3000net.kelvane.hub\r\n", "net.kelvane.hub"},
        {"ai.varn.store", "ai.varn.store"},
        {"ai.varnish", "net.kelvane.ai.varnish"},
        {"net.kelvanex", "net.kelvane.net.kelvanex"},
        {"", "net.kelvane."},
        {" \n ", "net.kelvane."},
        {"my app", "net.kelvane.my app"},
    };
    for (const auto& [slug, expected] : cases) {
        SCOPED_TRACE(slug);
        EXPECT_EQ(DurableAppLayout::bundleID(slug), expected);
    }
}

TEST(DurableAppLayoutTest, PlacesTheDatabaseInTheSupportFolder)
{
    // The slug is trimmed here as well, and a trailing slash on the home does not lead to a double
    // slash in the result.
    EXPECT_EQ(DurableAppLayout::supportRoot(" dorvale ", "/Users/a/"), "/Users/a/Library/Application Support/net.kelvane.dorvale");
    EXPECT_EQ(DurableAppLayout::sqliteURL("ai.varn.store", "/Users/a"), "/Users/a/Library/Application Support/ai.varn.store/app.sqlite");
}

TEST(DurableAppLayoutTest, ShowsAndExpandsTheHomeAsTilde)
{
    // The home matches only as whole path components: "/Users/ab" starts with the same characters
    // as "/Users/a" but is not inside it, so it stays as it is.
    const std::vector<std::pair<std::string, std::string>> shown = {
        {"/Users/a", "~"},
        {"/Users/a/", "~"},
        {"/Users/a/Library/x.sqlite", "~/Library/x.sqlite"},
        {"/Users/ab", "/Users/ab"},
        {"/Users", "/Users"},
        {"/elsewhere/Users/a", "/elsewhere/Users/a"},
    };
    for (const auto& [path, expected] : shown) {
        SCOPED_TRACE(path);
        EXPECT_EQ(DurableAppLayout::tildePath(path, "/Users/a"), expected);
        // A trailing slash on the home must make no difference.
        EXPECT_EQ(DurableAppLayout::tildePath(path, "/Users/a/"), expected);
    }

    // Relative paths are resolved against the working directory, so the expected texts are built
    // from it at run time. "~other/x" counts as such a relative path, not as another user's home.
    const std::string current = std::filesystem::current_path().string();
    const std::vector<std::pair<std::string, std::string>> expanded = {
        {"~", "/Users/a"},
        {"~/", "/Users/a"},
        {"~/Library/x.sqlite", "/Users/a/Library/x.sqlite"},
        {"~other/x", current + "/~other/x"},
        {"relative/x", current + "/relative/x"},
        {"/abs/~/x", "/abs/~/x"},
    };
    for (const auto& [path, expected] : expanded) {
        SCOPED_TRACE(path);
        EXPECT_EQ(DurableAppLayout::expandTilde(path, "/Users/a"), expected);
    }
}

TEST(DurableAppLayoutTest, EnsureDatabaseCreatesTheKeyValueTableOnce)
{
    const TestSupport::TempHome home;
    const std::string database = DurableAppLayout::sqliteURL("dorvale", home.path());
    // SQLite keeps the text of a CREATE TABLE statement, so even a change of its inner spacing
    // fails this comparison. The index comes from the primary key and has no SQL of its own.
    const std::vector<std::string> expectedSchema = {
        "table app_kv: CREATE TABLE app_kv (\n"
        "    namespace TEXT NOT NULL,\n"
        "    key TEXT NOT NULL,\n"
        "    value TEXT NOT NULL,\n"
        "    updated_at TEXT NOT NULL,\n"
        "    PRIMARY KEY (namespace, key)\n"
        ")",
        "index sqlite_autoindex_app_kv_1: ",
    };

    DurableAppLayout::ensureDatabase(database);
    EXPECT_EQ(schemaOf(database), expectedSchema);

    // A second call, also over rows someone else wrote, changes nothing.
    sqlite3* connection = nullptr;
    ASSERT_EQ(sqlite3_open(database.c_str(), &connection), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(connection, "INSERT INTO app_kv VALUES ('ns', 'k', 'v', '2026-03-01T09:30:05Z')", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(connection);

    DurableAppLayout::ensureDatabase(database);
    EXPECT_EQ(schemaOf(database), expectedSchema);
    ASSERT_EQ(sqlite3_open(database.c_str(), &connection), SQLITE_OK);
    // The key ('ns', 'k') is already taken, so the insert must fail. This also shows that the
    // earlier row outlived the second call; in a freshly made table the insert would succeed.
    EXPECT_EQ(sqlite3_exec(connection, "INSERT INTO app_kv VALUES ('ns', 'k', 'w', 'now')", nullptr, nullptr, nullptr), SQLITE_CONSTRAINT);
    // SQLite allows NULL in a primary key that is not an integer one, so this rejection rests on
    // the column's NOT NULL.
    EXPECT_EQ(sqlite3_exec(connection, "INSERT INTO app_kv VALUES ('ns', NULL, 'w', 'now')", nullptr, nullptr, nullptr), SQLITE_CONSTRAINT);
    sqlite3_close(connection);
}

TEST(DurableAppLayoutTest, EnsureDatabaseReportsEachFailure)
{
    const TestSupport::TempHome home;

    // The folder cannot be made: the file system's error, before SQLite is touched.
    TestSupport::writeTestFile(home.file("blocked"), "a file, not a folder");
    EXPECT_THROW(DurableAppLayout::ensureDatabase(home.file("blocked/sub/app.sqlite")), PlatformKit::FileError);

    // A folder where the database should be: the open fails.
    std::filesystem::create_directories(home.file("folder.sqlite"));
    // Caught by hand instead of with EXPECT_THROW because the error's value and message are
    // compared too; ADD_FAILURE covers the case where nothing is thrown.
    try {
        DurableAppLayout::ensureDatabase(home.file("folder.sqlite"));
        ADD_FAILURE() << "no error";
    } catch (const DurableStoreError& error) {
        EXPECT_EQ(error, DurableStoreError::openFailed(SQLITE_CANTOPEN));
        EXPECT_STREQ(error.what(), ("sqlite open failed (" + std::to_string(SQLITE_CANTOPEN) + ")").c_str());
    }

    // A file that is no database: the statement fails with SQLite's own message.
    TestSupport::writeTestFile(home.file("not.sqlite"), std::string(200, 'x'));
    // SQLite reads a file's header only when it first needs the content, so opening these 200
    // bytes succeeds and the error appears as execFailed, not openFailed.
    try {
        DurableAppLayout::ensureDatabase(home.file("not.sqlite"));
        ADD_FAILURE() << "no error";
    } catch (const DurableStoreError& error) {
        EXPECT_EQ(error.kind(), DurableStoreError::Kind::execFailed);
        EXPECT_STREQ(error.what(), "file is not a database");
    }
}
