/*
 * Exercises a build cache that keeps one JSON file per source fingerprint, using a temporary home
 * and two small applications. The fingerprint follows the sources as they are at each call, so an
 * edit points store, hit and invalidate at another file name. The tests check the exact bytes
 * written, lookups between applications with equal sources, entries that do not decode, and calls
 * that have no fingerprint or cannot write.
 */
#include "InstallHealthKit/BuildCache.h"

#include "InstallHealthKit/InstallProvenance.h"

#include "PlatformKit/Dates.h"
#include "PlatformKit/FileSystem.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

using namespace InstallHealthKit;
using TestSupport::writeTestFile;
namespace fs = std::filesystem;

namespace {

class BuildCacheTest : public ::testing::Test {
protected:
    // Must stay declared before root, whose initializer calls it; members are initialized in
    // declaration order.
    TestSupport::TempHome home;
    std::string root = home.file("mono");

    void SetUp() override
    {
        // Two applications with the same sources, so the same fingerprint.
        for (const std::string app : {"apps/alpha", "apps/beta"}) {
            writeTestFile(root + "/" + app + "/Sources/main.tarko", "print(1)");
        }
    }

    // Needs an existing cache folder, since the directory iterator throws without one, so tests
    // call it after a store. Iteration order is unspecified; sorting makes the lists comparable.
    [[nodiscard]] std::vector<std::string> cacheFiles() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(BuildCache::cacheDirectory())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(BuildCacheTest, StoresUnderTheFingerprintInTheHomeFolder)
{
    home.setEnv("TARKO_APP_STATE_ROOT", home.file("state"));
    EXPECT_EQ(BuildCache::cacheDirectory(), home.file(".agent-ops/build-cache")) << "never the state root";

    const std::string fingerprint = InstallProvenance::sourceHash("apps/alpha", root).value();
    // The entry keeps whole seconds, so the lower bound is cut down too. A store at 10.7 writes
    // 10, which would fall before an uncut bound of 10.6.
    const auto before = std::chrono::floor<std::chrono::seconds>(PlatformKit::now());
    BuildCache::store("apps/alpha", root);
    const auto after = PlatformKit::now();

    const std::string file = BuildCache::cacheDirectory() + "/" + fingerprint + ".json";
    const std::string bytes = PlatformKit::readFile(file).value();
    // The searched text is 11 characters long, so the offset lands on the first digit. A time of
    // the form YYYY-MM-DDThh:mm:ssZ takes 20 characters.
    const auto builtAt = PlatformKit::parseISO8601WholeSeconds(bytes.substr(bytes.find("\"builtAt\":\"") + 11, 20));
    ASSERT_TRUE(builtAt.has_value()) << bytes;
    EXPECT_GE(*builtAt, before);
    EXPECT_LE(*builtAt, after);
    EXPECT_EQ(bytes, R"({"sourceHash":")" + fingerprint + R"(","appPath":"apps\/alpha","builtAt":")"
                         + PlatformKit::formatISO8601(*builtAt) + R"("})")
        << "compact, in field order, slashes escaped";

    // A hit is the stored entry, also asked for another application with equal sources.
    const BuildCache::CacheEntry stored{.sourceHash = fingerprint, .appPath = "apps/alpha",
                                        .builtAt = PlatformKit::formatISO8601(*builtAt)};
    EXPECT_EQ(BuildCache::hit("apps/alpha", root), stored);
    // The entry found for beta still names alpha, so a caller cannot take appPath for the
    // application it asked about.
    EXPECT_EQ(BuildCache::hit("apps/beta", root), stored);

    // Equal fingerprints share one file: the last store wins.
    BuildCache::store("apps/beta", root);
    EXPECT_EQ(BuildCache::hit("apps/alpha", root).value().appPath, "apps/beta");
    EXPECT_EQ(cacheFiles(), std::vector<std::string>{fingerprint + ".json"});
}

TEST_F(BuildCacheTest, ASourceChangeMissesAndKeepsTheOldFileUntilPurge)
{
    const std::string oldFingerprint = InstallProvenance::sourceHash("apps/alpha", root).value();
    BuildCache::store("apps/alpha", root);
    // From here alpha has a new fingerprint while beta keeps the old one, so the old file still
    // serves beta.
    writeTestFile(root + "/apps/alpha/Sources/main.tarko", "print(2)");

    EXPECT_EQ(BuildCache::hit("apps/alpha", root), std::nullopt);
    // The name is computed from the edited sources, for which no file exists yet, so nothing is
    // removed.
    BuildCache::invalidate("apps/alpha", root);
    EXPECT_EQ(cacheFiles(), std::vector<std::string>{oldFingerprint + ".json"}) << "invalidate aims at the new one";
    EXPECT_TRUE(BuildCache::hit("apps/beta", root).has_value()) << "beta's sources did not change";

    BuildCache::store("apps/alpha", root);
    EXPECT_EQ(cacheFiles().size(), 2u);
    // Now the current fingerprint has a file, and that one goes. The old file stays, as no
    // application path is used to find earlier entries.
    BuildCache::invalidate("apps/alpha", root);
    EXPECT_EQ(cacheFiles(), std::vector<std::string>{oldFingerprint + ".json"});

    BuildCache::purge();
    EXPECT_FALSE(fs::exists(BuildCache::cacheDirectory()));
    BuildCache::purge();  // nothing there: nothing happens
    EXPECT_FALSE(fs::exists(BuildCache::cacheDirectory()));
}

TEST_F(BuildCacheTest, AnEntryThatDoesNotDecodeIsNoHit)
{
    const std::string fingerprint = InstallProvenance::sourceHash("apps/alpha", root).value();
    const std::string file = BuildCache::cacheDirectory() + "/" + fingerprint + ".json";
    struct Case {
        std::string name;
        std::string bytes;
        bool hits;
    };
    // Three text values are enough for a hit. In the first case the stored hash differs from the
    // file name and builtAt is no time, yet the entry is accepted.
    const std::vector<Case> cases = {
        {"all three keys, another order, unescaped", R"({"builtAt":"x","appPath":"a/b","sourceHash":"other"})", true},
        {"no builtAt", R"({"sourceHash":")" + fingerprint + R"(","appPath":"apps\/alpha"})", false},
        {"builtAt not a text", R"({"sourceHash":"h","appPath":"a","builtAt":1})", false},
        {"builtAt null", R"({"sourceHash":"h","appPath":"a","builtAt":null})", false},
        {"not an object", R"(["h","a","b"])", false},
        {"not JSON", "{", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case overwrites the file that alpha's fingerprint leads to, so the outcome depends
        // on the content alone.
        writeTestFile(file, c.bytes);
        EXPECT_EQ(BuildCache::hit("apps/alpha", root).has_value(), c.hits);
    }
}

TEST_F(BuildCacheTest, WithoutAFingerprintTheDiskIsUntouched)
{
    const std::string empty = home.file("empty-mono");
    fs::create_directories(empty + "/apps/none");
    // Confirms the precondition: a folder without source files has no fingerprint. The checks
    // below would mean nothing otherwise.
    ASSERT_EQ(InstallProvenance::sourceHash("apps/none", empty), std::nullopt);

    BuildCache::store("apps/none", empty);
    EXPECT_FALSE(fs::exists(BuildCache::cacheDirectory())) << "no folder made";
    EXPECT_EQ(BuildCache::hit("apps/none", empty), std::nullopt);

    // Puts a real entry in place, so that an invalidate without a fingerprint has something it
    // could wrongly delete.
    BuildCache::store("apps/alpha", root);
    const std::vector<std::string> before = cacheFiles();
    BuildCache::invalidate("apps/none", empty);
    EXPECT_EQ(cacheFiles(), before);
}

TEST_F(BuildCacheTest, AWriteFailureIsSwallowed)
{
    // A file where the cache folder should be: nothing can be stored, nothing throws.
    writeTestFile(BuildCache::cacheDirectory(), "in the way");
    BuildCache::store("apps/alpha", root);
    EXPECT_EQ(BuildCache::hit("apps/alpha", root), std::nullopt);
    // The blocking file must keep its content: a failed store neither replaces nor removes it.
    EXPECT_EQ(PlatformKit::readFile(BuildCache::cacheDirectory()), "in the way");
}

}  // namespace
