/*
 * Checks how the local time zone is named from a link such as localtime and pinned in this
 * process's TZ. pinLocalTimeZone() takes the part of the link's target below the zone folder as
 * the name, pinnedLocalTimeZone() tells whether TZ still holds that pin, and currentEnvironment()
 * leaves a pinned TZ out. The pin outlives a single call, so the fixture starts with TZ and TZDIR
 * unset, as either one prevents pinning, and drops the pin when a test ends.
 */
#include "PlatformKit/LocalTimeZone.h"

#include "PlatformKit/Dates.h"
#include "PlatformKit/Environment.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

using namespace PlatformKit;
namespace fs = std::filesystem;

namespace {

// The tests link to and copy real zone files from here, so they need the system's zone database
// installed.
const std::string zoneFolder = "/usr/share/zoneinfo";

class LocalTimeZoneTest : public ::testing::Test {
protected:
    LocalTimeZoneTest()
    {
        home.setEnv("TZ", std::nullopt);
        home.setEnv("TZDIR", std::nullopt);
    }
    // The body runs before the members are destroyed, so home can still give a path here.
    ~LocalTimeZoneTest() override
    {
        // Forget the pin: no link there, so nothing is named again.
        pinLocalTimeZone(home.file("none"), zoneFolder);
    }

    // What TZ holds after pinning with the link at `link`.
    std::optional<std::string> pinnedWith(const std::string& link)
    {
        pinLocalTimeZone(link, zoneFolder);
        const auto value = environmentValue("TZ");
        // Holds for both outcomes: the same name when the link gave one, and absent on both sides
        // when it did not.
        EXPECT_EQ(pinnedLocalTimeZone(), value);
        return value;
    }

    TestSupport::TempHome home;
};

}  // namespace

TEST_F(LocalTimeZoneTest, NamesTheZoneTheLinkLeadsToAndGlibcReadsIt)
{
    const std::string link = home.file("localtime");
    fs::create_symlink(zoneFolder + "/Asia/Seoul", link);
    EXPECT_EQ(pinnedWith(link), "Asia/Seoul");
    // 2026-03-28T23:30:00Z is already the next day in Seoul.
    EXPECT_EQ(formatLocalDay(fromUnixSeconds(1774740600)), "2026-03-29");
    // TZ is set in the process at this point, yet the pin must not show up in the environment
    // listed here.
    EXPECT_FALSE(currentEnvironment().contains("TZ"));

    // A relative link, as some systems write it.
    const std::string relativeLink = home.file("relative-localtime");
    // A relative target is resolved from the folder that holds the link, so it is computed from
    // home.path().
    fs::create_symlink(fs::relative(zoneFolder + "/America/New_York", home.path()), relativeLink);
    // The first pin left TZ set. Clearing it lets the second link be read from a fresh start.
    home.setEnv("TZ", std::nullopt);
    EXPECT_EQ(pinnedWith(relativeLink), "America/New_York");
}

TEST_F(LocalTimeZoneTest, LeavesTheZoneAloneWhereTheLinkCannotNameIt)
{
    // Same layout and a real zone file, but under another root: the end of the path alone must not
    // be enough to name a zone.
    const std::string copiedZoneFolder = home.file("elsewhere/zoneinfo");
    fs::create_directories(copiedZoneFolder + "/Asia");
    fs::copy_file(zoneFolder + "/Asia/Seoul", copiedZoneFolder + "/Asia/Seoul");
    fs::copy_file(zoneFolder + "/Asia/Seoul", home.file("copied-localtime"));
    // Each target fails in its own way: a path that contains "..", a file that does not exist, or
    // nothing left after the zone folder. The copied files hold valid zone data, but their paths
    // carry no name.
    const struct {
        const char* name;
        std::string target;  // empty: a regular file, not a link
    } cases[] = {
        {"a copied file", ""},
        {"a zone folder that is not the system's", copiedZoneFolder + "/Asia/Seoul"},
        {"a name with steps", zoneFolder + "/Asia/../Asia/Seoul"},
        {"no zone folder in the path", home.file("copied-localtime")},
        {"nothing there", zoneFolder + "/Nowhere/City"},
        {"the folder itself", zoneFolder + "/"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const std::string link = home.file(std::string("localtime-") + testCase.name);
        if (testCase.target.empty()) {
            fs::copy_file(zoneFolder + "/Asia/Seoul", link);
        } else {
            fs::create_symlink(testCase.target, link);
        }
        // Each case ends with TZ unset, so the next one starts clean without a reset.
        EXPECT_EQ(pinnedWith(link), std::nullopt);
    }
}

TEST_F(LocalTimeZoneTest, KeepsTheUsersOwnChoice)
{
    const std::string link = home.file("localtime");
    fs::create_symlink(zoneFolder + "/Asia/Seoul", link);
    const struct {
        const char* variable;
        const char* value;
        std::optional<std::string> zone;  // TZ afterwards
    } cases[] = {
        {"TZ", "America/New_York", "America/New_York"},
        {"TZ", "", ""},  // glibc's UTC
        {"TZDIR", "/opt/zones", std::nullopt},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(std::string(testCase.variable) + "=" + testCase.value);
        // Both are cleared before each case, so only the variable under test is set.
        home.setEnv("TZ", std::nullopt);
        home.setEnv("TZDIR", std::nullopt);
        home.setEnv(testCase.variable, std::string(testCase.value));
        pinLocalTimeZone(link, zoneFolder);
        // A TZ that is set but empty counts as a choice and stays empty. With only TZDIR set, TZ
        // stays absent.
        EXPECT_EQ(environmentValue("TZ"), testCase.zone);
        EXPECT_EQ(pinnedLocalTimeZone(), std::nullopt);
    }

    // A zone set after the pin is the program's own again, and children get it.
    home.setEnv("TZ", std::nullopt);
    home.setEnv("TZDIR", std::nullopt);
    EXPECT_EQ(pinnedWith(link), "Asia/Seoul");
    home.setEnv("TZ", std::string("Europe/Berlin"));
    // TZ no longer holds the pinned name, so the pin counts as gone although nobody called
    // pinLocalTimeZone() again.
    EXPECT_EQ(pinnedLocalTimeZone(), std::nullopt);
    EXPECT_EQ(currentEnvironment().at("TZ"), "Europe/Berlin");
}
