/*
 * Builds small source trees with chosen modification times and bundles with chosen build numbers,
 * then checks the verdict from comparing the two. CFBundleVersion is read as the build time in
 * Unix seconds and set against the newest source file that counts. The tests cover the grace
 * limit, comparisons that cannot be made, the paths that count, and batches. Each test works in
 * its own temporary home, so file times do not carry over.
 */
#include "FreshnessKit/SourceFreshnessScanner.h"

#include "TempHome.h"

#include "PlatformKit/PropertyList.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace FreshnessKit;
using State = SourceFreshness::State;
using TestSupport::TempHome;
using TestSupport::writeTestFile;

namespace {

// Source times are offsets from this value, and its decimal text serves as the bundle version. It
// has ten digits; a nine-digit build is not accepted as a time stamp below.
constexpr std::int64_t build = 1'700'000'000;

/// Sets the modification time of the path itself (a link is not followed).
void touch(const std::string& path, std::int64_t seconds)
{
    // Access and modification time both get zero nanoseconds, so a case at build + 60 lies exactly
    // on the limit.
    const timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
    // A failed ASSERT leaves just this helper, not the calling test, which would go on with the
    // wrong time.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// The time is set last because writing the file would replace it with the current time.
void writeFileAt(const std::string& path, std::int64_t seconds)
{
    writeTestFile(path, "x");
    touch(path, seconds);
}

// The bundle consists of a Contents folder and its Info.plist. The name decides the path, so a
// second call with the same name and home overwrites the first bundle's properties.
std::string installedBundle(const TempHome& home, const std::string& name, const nlohmann::json& info)
{
    const std::string bundle = home.file(name + ".app");
    std::filesystem::create_directories(bundle + "/Contents");
    PlatformKit::writePropertyList(bundle + "/Contents/Info.plist", info);
    return bundle;
}

}  // namespace

TEST(SourceFreshnessScannerTest, JudgesWithSixtySecondsOfGrace)
{
    struct GraceCase {
        std::int64_t sourceTime;
        State expected;
    };
    // The limit is inclusive: 60 seconds after the build is still up to date, 61 is stale.
    for (const auto& testCase : std::vector<GraceCase>{{build - 500, State::upToDate},
                                                        {build + 60, State::upToDate},
                                                        {build + 61, State::stale},
                                                        {build + 3 * 86'400 + 61, State::stale}}) {
        SCOPED_TRACE(testCase.sourceTime - build);
        TempHome home;
        writeFileAt(home.file("app/Sources/main.cpp"), testCase.sourceTime);
        const std::string bundle = installedBundle(home, "App", {{"CFBundleVersion", std::to_string(build)}});
        const auto verdict = SourceFreshnessScanner::evaluate(home.file("app"), bundle);
        EXPECT_EQ(verdict, (SourceFreshness{testCase.expected, build, testCase.sourceTime}));
    }
}

TEST(SourceFreshnessScannerTest, UnknownWhenTheComparisonCannotBeMade)
{
    TempHome home;
    // The source is 1000 seconds newer than the build, well past the grace. A usable version would
    // therefore give stale, and unknown must come from the version itself.
    writeFileAt(home.file("app/Sources/a.cpp"), build + 1000);
    struct UnknownCase {
        std::string name;
        std::optional<nlohmann::json> info;  ///< absent: no bundle at the path
        std::optional<std::int64_t> installedBuild;
    };
    // A version that is not a text of plain digits gives no build number. The nine-digit text does
    // parse and is reported in the verdict, yet it is too small for a time stamp, so the state
    // stays unknown.
    const std::vector<UnknownCase> cases = {
        {"no bundle at the path", std::nullopt, std::nullopt},
        {"no CFBundleVersion", nlohmann::json{{"CFBundleName", "A"}}, std::nullopt},
        {"dotted version", nlohmann::json{{"CFBundleVersion", "1.2.3"}}, std::nullopt},
        {"leading space", nlohmann::json{{"CFBundleVersion", " 1700000000"}}, std::nullopt},
        {"a number, not a text", nlohmann::json{{"CFBundleVersion", build}}, std::nullopt},
        {"nine digits", nlohmann::json{{"CFBundleVersion", "999999999"}}, 999'999'999},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A path with nothing behind it gives unknown, while an absent path, tested further down,
        // gives not installed.
        const std::string bundle =
            testCase.info ? installedBundle(home, testCase.name, *testCase.info) : home.file("missing.app");
        const auto verdict = SourceFreshnessScanner::evaluate(home.file("app"), bundle);
        EXPECT_EQ(verdict, (SourceFreshness{State::unknown, testCase.installedBuild, build + 1000}));
    }
    // Reuses the bundle that the loop wrote for the case of this name, so renaming that case
    // breaks this line.
    const auto nineDigits = SourceFreshnessScanner::evaluate(home.file("app"), home.file("nine digits.app"));
    EXPECT_EQ(nineDigits.staleDays(), -1);

    // No source file at all: unknown with a bundle, not installed without one.
    std::filesystem::create_directories(home.file("empty/Sources/.hidden"));
    // The dot file is the sole file in this tree. Ignoring it leaves no source time, although it
    // is newer than the build.
    writeFileAt(home.file("empty/Sources/.dotfile"), build + 5000);
    const std::string good = installedBundle(home, "Good", {{"CFBundleVersion", std::to_string(build)}});
    EXPECT_EQ(SourceFreshnessScanner::evaluate(home.file("empty"), good), (SourceFreshness{State::unknown, build, std::nullopt}));
    EXPECT_EQ(SourceFreshnessScanner::evaluate(home.file("empty"), std::nullopt),
              (SourceFreshness{State::notInstalled, std::nullopt, std::nullopt}));
    EXPECT_EQ(SourceFreshnessScanner::evaluate(home.file("app"), std::nullopt),
              (SourceFreshness{State::notInstalled, std::nullopt, build + 1000}));
}

TEST(SourceFreshnessScannerTest, WalksOnlySourcesManifestAndPackaging)
{
    TempHome home;
    const std::string app = home.file("app");
    // The three counted places get rising times, so the manifest and then Packaging must each beat
    // the one before. Counting one of the later files would raise the result from +30 to +900.
    writeFileAt(app + "/Sources/Kit/a.cpp", build + 10);
    writeFileAt(app + "/CMakeLists.txt", build + 20);
    writeFileAt(app + "/Packaging/Info.plist", build + 30);
    writeFileAt(app + "/Sources/.build/newer.o", build + 900);
    writeFileAt(app + "/Sources/.hidden/newer.cpp", build + 900);
    writeFileAt(app + "/Sources/.newer", build + 900);
    writeFileAt(app + "/Tests/newer.cpp", build + 900);
    writeFileAt(app + "/README.md", build + 900);
    touch(app + "/Sources/Kit", build + 900);  // a folder's own time never counts
    EXPECT_EQ(SourceFreshnessScanner::latestSourceMTime(app), build + 30);

    // A link counts with its own time, not its target's.
    writeFileAt(home.file("outside.cpp"), build + 5000);
    std::filesystem::create_symlink(home.file("outside.cpp"), app + "/Sources/link.cpp");
    // A new link carries the current time, so it is set to +40. Following it to its target would
    // give +5000.
    touch(app + "/Sources/link.cpp", build + 40);
    EXPECT_EQ(SourceFreshnessScanner::latestSourceMTime(app), build + 40);
    EXPECT_EQ(SourceFreshnessScanner::latestSourceMTime(home.file("nothing")), std::nullopt);
}

TEST(SourceFreshnessScannerTest, BatchKeepsTheOrderOfItsTargets)
{
    TempHome home;
    std::vector<SourceFreshnessScanner::Target> targets;
    std::vector<SourceFreshness> expected;
    const std::string bundle = installedBundle(home, "App", {{"CFBundleVersion", std::to_string(build)}});
    for (int index = 0; index < 9; ++index) {
        const std::string app = home.file("app" + std::to_string(index));
        // Even indexes stay within the grace and odd ones exceed it, while multiples of three have
        // no bundle. Adding the index makes every source time distinct, so swapped results show:
        // index 4 gives +14 and up to date, index 5 gives +1005 and stale.
        const std::int64_t sourceTime = build + (index % 2 == 0 ? 10 : 1000) + index;
        writeFileAt(app + "/Sources/main.cpp", sourceTime);
        const bool installed = index % 3 != 0;
        targets.push_back({app, installed ? std::optional<std::string>(bundle) : std::nullopt});
        expected.push_back(installed ? SourceFreshness{index % 2 == 0 ? State::upToDate : State::stale, build, sourceTime}
                                     : SourceFreshness{State::notInstalled, std::nullopt, sourceTime});
    }
    // The bound must not change the result: zero and negative values still yield all nine
    // verdicts, and 100 exceeds the number of targets.
    for (const int bound : {-2, 0, 1, 4, 100}) {
        SCOPED_TRACE(bound);
        EXPECT_EQ(SourceFreshnessScanner::evaluateAllSync(targets, bound), expected);
    }
    EXPECT_TRUE(SourceFreshnessScanner::evaluateAllSync({}, 4).empty());
}
