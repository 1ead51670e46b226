/*
 * Tests a store that keeps one value as a JSON file, using a small note record with a date.
 * Reading has two forms: load falls back to a default on a missing or unusable file, while
 * loadIfPresent separates a missing file from a broken one. The tests also fix the two date
 * codings, the exact text that is written, and the creation of missing folders on save.
 */
#include "AppPathsKit/JSONStateStore.h"

#include "StoredRecords.h"

#include "PlatformKit/FileSystem.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace AppPathsKit;
using AppPathsKitTest::Note;
using TestSupport::TempHome;
using TestSupport::writeTestFile;

namespace {

// A missing file and an empty one both read as an empty text, so a test that must tell them apart
// also checks that the file exists.
std::string contents(const std::string& path)
{
    return PlatformKit::readFile(path).value_or("");
}

const Note fallback{"fallback", "", {}};
// This instant is 2023-11-14T22:13:20Z. Counted from 2001-01-01, which is 978307200 in Unix
// seconds, it is 1700000000 - 978307200 = 721692800, the number expected in the files below.
const Note sample{"plans", "https://example.com/a", PlatformKit::fromUnixSeconds(1'700'000'000)};

}  // namespace

TEST(JSONStateStoreTest, MissingEmptyAndForeignFilesLoadTheDefault)
{
    TempHome home;
    struct Case {
        const char* name;
        std::optional<std::string> fileContents;  // absent: no file
        bool loadIfPresentThrows;
    };
    const Case cases[] = {
        {"missing", std::nullopt, false},
        {"empty", "", true},
        {"foreign", R"({"revision": 3, "theme": "dark"})", true},
        {"not json", "title = plans", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = home.file(std::string("state/") + c.name + ".json");
        if (c.fileContents)
            writeTestFile(path, *c.fileContents);
        const JSONStateStore<Note> store{path};
        // Counts the calls of the default maker: it must run exactly once per failed load.
        int defaultsMade = 0;
        EXPECT_EQ(store.load([&] { ++defaultsMade; return fallback; }), fallback);
        EXPECT_EQ(defaultsMade, 1);
        // Only a missing file counts as absent and gives nullopt. A file that exists but holds no
        // usable note throws, even when it is empty.
        if (c.loadIfPresentThrows) {
            EXPECT_ANY_THROW((void)store.loadIfPresent());
        } else {
            EXPECT_EQ(store.loadIfPresent(), std::nullopt);
        }
        // Loading never writes: the broken file stays as it was.
        EXPECT_EQ(std::filesystem::exists(path), c.fileContents.has_value());
        EXPECT_EQ(contents(path), c.fileContents.value_or(""));
    }
}

TEST(JSONStateStoreTest, DatesFollowTheStoresCoding)
{
    TempHome home;
    const std::string path = home.file("notes/note.json");
    JSONStateStore<Note>::iso8601(path).save(sample);
    EXPECT_NE(contents(path).find(R"("createdAt" : "2023-11-14T22:13:20Z")"), std::string::npos) << contents(path);
    EXPECT_EQ(JSONStateStore<Note>::iso8601(path).loadIfPresent(), sample);

    // Uses the same path with the default date coding, which expects a number where the file now
    // holds an ISO text. loadIfPresent reports the mismatch, while load hides it behind the
    // default.
    const JSONStateStore<Note> deferred{path};
    EXPECT_THROW((void)deferred.loadIfPresent(), PlatformKit::JsonDecodeError);
    EXPECT_EQ(deferred.load([] { return fallback; }), fallback);

    deferred.save(sample);
    EXPECT_NE(contents(path).find(R"("createdAt" : 721692800)"), std::string::npos) << contents(path);
    EXPECT_EQ(deferred.loadIfPresent(), sample);
    // The mismatch fails in the other direction too: the ISO store does not accept a number as a
    // date.
    EXPECT_THROW((void)JSONStateStore<Note>::iso8601(path).loadIfPresent(), PlatformKit::JsonDecodeError);
}

TEST(JSONStateStoreTest, SaveCreatesTheFolderChainAndLeavesOneSortedFile)
{
    TempHome home;
    const std::string folder = home.file("a/b/c");
    const JSONStateStore<Note> store{folder + "/note.json"};
    // The first save has to create the folders and the file, the second has to replace an existing
    // file.
    store.save(fallback);
    store.save(sample);

    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"note.json"});  // no temporary file left
    // Compared byte for byte: keys in alphabetical order, a space on both sides of the colon,
    // escaped slashes and no newline at the end.
    EXPECT_EQ(contents(folder + "/note.json"), "{\n"
                                               "  \"createdAt\" : 721692800,\n"
                                               "  \"link\" : \"https:\\/\\/example.com\\/a\",\n"
                                               "  \"title\" : \"plans\"\n"
                                               "}");
    EXPECT_EQ(store.loadIfPresent(), sample);
}

TEST(JSONStateStoreTest, SaveFailsWhenTheFolderCannotBeMade)
{
    TempHome home;
    writeTestFile(home.file("blocker"), "a file where a folder should be");
    // A regular file stands where the path needs a folder, so save has to pass on the file
    // system's error.
    const JSONStateStore<Note> store{home.file("blocker/inner/note.json")};
    EXPECT_THROW(store.save(sample), PlatformKit::FileError);
}
