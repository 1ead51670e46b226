/*
 * Checks the settings and the result index for test health, both kept as JSON files below the home
 * folder. A TestHealthConfig is loaded and saved as a whole, with defaults standing in for an
 * unusable file, while TestHealthIndex::read gives no value in that case. The time is passed to
 * write and ageInDays, which keeps the stamps and ages in these tests fixed.
 */
#include "InstallHealthKit/TestHealth.h"

#include "PlatformKit/FileSystem.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace InstallHealthKit;
using TestSupport::TempHome;
using TestSupport::writeTestFile;

// One missing or mistyped key discards the other one too: with keepBuild as text, the valid
// timeout of 60 is ignored and 900 comes back.
TEST(TestHealthTest, ConfigFallsBackToDefaultsWhole)
{
    TempHome home;
    EXPECT_EQ(TestHealthConfig::defaultURL(), home.file(".agent-ops/test-health/config.json"));
    const TestHealthConfig defaults{true, 900};
    const struct {
        const char* name;
        std::optional<std::string> contents;
        TestHealthConfig expected;
    } cases[] = {
        {"missing file", std::nullopt, defaults},
        {"not JSON", "keepBuild=false", defaults},
        {"one key only", R"({"keepBuild": false})", defaults},
        {"wrong type", R"({"keepBuild": "no", "timeoutSeconds": 60})", defaults},
        {"both keys", R"({"keepBuild": false, "timeoutSeconds": 60, "extra": 1})", {false, 60}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Every row has its own file name, so one TempHome serves them all and the row without
        // contents really finds no file.
        const std::string path = home.file(std::string("cases/") + testCase.name + ".json");
        if (testCase.contents) {
            writeTestFile(path, *testCase.contents);
        }
        EXPECT_EQ(TestHealthConfig::load(path), testCase.expected);
    }
}

TEST(TestHealthTest, ConfigSaveCreatesTheFolderAndReadsBack)
{
    TempHome home;
    // Both values differ from the defaults, so a failed save or load, which would give the
    // defaults, cannot pass.
    const TestHealthConfig config{false, 1200};
    config.save(TestHealthConfig::defaultURL());
    EXPECT_EQ(TestHealthConfig::load(TestHealthConfig::defaultURL()), config);
}

TEST(TestHealthTest, IndexRoundTripsAndNeedsEveryKey)
{
    TempHome home;
    EXPECT_EQ(TestHealthIndex::indexURL(), home.file(".agent-ops/test-health/index.json"));
    const auto now = *PlatformKit::parseISO8601("2025-03-01T09:30:00Z");
    // The slashes check that escaping in the file is undone on reading.
    const std::vector<TestHealthIndex::BrokenApp> broken = {{"apps/vessra", "build failed: a/b"}};
    // The two counts differ, so swapping them on the way would be noticed.
    TestHealthIndex::write(12, 3, broken, TestHealthIndex::indexURL(), now);
    const auto snapshot = TestHealthIndex::read(TestHealthIndex::indexURL());
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(*snapshot, (TestHealthIndex::Snapshot{"2025-03-01T09:30:00Z", 12, 3, broken}));
    EXPECT_EQ(PlatformKit::readFile(TestHealthIndex::indexURL())->find('\n'), std::string::npos);

    // A missing broken list is not read as an empty one; the whole index counts as unreadable.
    writeTestFile(home.file("no-broken.json"), R"({"updatedAt": "2025-03-01T09:30:00Z", "ok": 1, "withoutTests": 0})");
    EXPECT_EQ(TestHealthIndex::read(home.file("no-broken.json")), std::nullopt);
    // The entry has an app but lacks its second member. The result is no snapshot, not one with a
    // shorter list.
    writeTestFile(home.file("bad-entry.json"),
                  R"({"updatedAt": "x", "ok": 1, "withoutTests": 0, "broken": [{"app": "a"}]})");
    EXPECT_EQ(TestHealthIndex::read(home.file("bad-entry.json")), std::nullopt);
    EXPECT_EQ(TestHealthIndex::read(home.file("missing.json")), std::nullopt);
}

TEST(TestHealthTest, AgeCountsWholeDaysOfWholeSecondStamps)
{
    const auto now = *PlatformKit::parseISO8601("2025-01-20T12:00:00Z");
    // Days are cut towards zero: the future stamp lies 36 hours ahead and gives -1, where rounding
    // down would give -2. A stamp with a fraction or without the Z has no age, even though the day
    // could be read from it.
    const struct {
        const char* updatedAt;
        std::optional<std::int64_t> age;
    } cases[] = {
        {"2025-01-19T00:00:00Z", 1},        // one and a half days
        {"2025-01-19T13:00:00Z", 0},        // 23 hours
        {"2025-01-22T00:00:00Z", -1},       // in the future
        {"2025-01-19T00:00:00.000Z", std::nullopt},
        {"2025-01-19T00:00:00", std::nullopt},
        {"yesterday", std::nullopt},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.updatedAt);
        // The counts and the list are left at zero and empty, since the age depends on the stamp
        // and the given time.
        EXPECT_EQ(TestHealthIndex::ageInDays({testCase.updatedAt, 0, 0, {}}, now), testCase.age);
    }
}
