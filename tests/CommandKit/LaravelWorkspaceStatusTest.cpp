/*
 * Builds small app folders in a temporary home and checks how LaravelWorkspaceStatus reports them:
 * as a list of names, as a JSON payload and as lines for people. The same folder goes through
 * these forms so that they agree on the count and on whether the folder exists.
 */
#include "CommandKit/LaravelWorkspaceStatus.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace CommandKit;
using TestSupport::TempHome;
using TestSupport::writeTestFile;

TEST(LaravelWorkspaceStatusTest, ReportsTheAppsWithAnArtisanScript)
{
    TempHome home;
    const std::string apps = home.file("apps");
    writeTestFile(apps + "/b-app/artisan", "#!/usr/bin/env php");
    writeTestFile(apps + "/a-app/artisan", "#!/usr/bin/env php");
    // An empty artisan file is enough, since its presence counts and not its content; c-app lacks
    // one and is left out.
    writeTestFile(apps + "/C-app/artisan", "");
    writeTestFile(apps + "/c-app/composer.json", "{}");
    writeTestFile(apps + "/notes.txt", "");

    // Names sort by byte value, so the capital C (67) comes before a (97).
    EXPECT_EQ(LaravelWorkspaceStatus::laravelApps(apps), (std::vector<std::string>{"C-app", "a-app", "b-app"}));
    const auto payload = LaravelWorkspaceStatus::payload(apps);
    // Slashes stay unescaped so that the path can be pasted into the expected text as it is.
    EXPECT_EQ(PlatformKit::writeJson(payload, {.pretty = false, .escapeSlashes = false}),
              R"({"apps":["C-app","a-app","b-app"],"appsDir":")" + apps + R"(","appsDirExists":true,"laravelApps":3})");
    EXPECT_EQ(LaravelWorkspaceStatus::lines(apps, "dorvale web scan <경로>"),
              (std::vector<std::string>{"apps: " + apps, "Laravel 앱 3개", "분석: dorvale web scan <경로>"}));
}

TEST(LaravelWorkspaceStatusTest, EmptyAndMissingFoldersAreToldApart)
{
    TempHome home;
    const std::string empty = home.file("empty");
    std::filesystem::create_directories(empty);
    EXPECT_EQ(LaravelWorkspaceStatus::lines(empty, "h"),
              (std::vector<std::string>{"apps: " + empty, "Laravel 앱 0개  (artisan 을 가진 디렉터리 없음)", "분석: h"}));

    const std::string missing = home.file("missing");
    const auto payload = LaravelWorkspaceStatus::payload(missing);
    EXPECT_EQ(payload["appsDir"], missing);  // used as given, not replaced by the default
    EXPECT_EQ(payload["appsDirExists"], false);
    EXPECT_EQ(payload["laravelApps"], 0);
    // A missing folder still yields an array, so a reader can loop over apps without checking
    // appsDirExists first.
    EXPECT_EQ(payload["apps"], nlohmann::json::array());
    EXPECT_EQ(LaravelWorkspaceStatus::lines(missing, "h"),
              (std::vector<std::string>{"apps 디렉터리 없음: " + missing, "경로를 직접 주면 된다: h"}));

    // A plain file at the path exists, so it gets the line for no apps found and not the one for a
    // missing folder.
    const std::string plainFile = home.file("file");
    writeTestFile(plainFile, "");
    EXPECT_EQ(LaravelWorkspaceStatus::lines(plainFile, "h")[1], "Laravel 앱 0개  (artisan 을 가진 디렉터리 없음)");
}

TEST(LaravelWorkspaceStatusTest, DefaultsToTheMonorepoAppsUnderHome)
{
    // TempHome points HOME at itself, so it has to exist before the default folder is looked up.
    TempHome home;
    const std::string expected = home.path() + "/Documents/dev-workspace/web-mono/main/apps";
    EXPECT_EQ(LaravelWorkspaceStatus::defaultAppsDir(), expected);
    EXPECT_EQ(LaravelWorkspaceStatus::defaultAppsDir("/home/x"), "/home/x/Documents/dev-workspace/web-mono/main/apps");
    writeTestFile(expected + "/shop/artisan", "");
    EXPECT_EQ(LaravelWorkspaceStatus::payload()["apps"], nlohmann::json::array({"shop"}));
    EXPECT_EQ(LaravelWorkspaceStatus::lines(std::nullopt, "h")[0], "apps: " + expected);
}
