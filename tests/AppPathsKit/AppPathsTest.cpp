/*
 * Checks that app folders are placed under the home directory, and that the paths of the files
 * inside are formed by joining names to the root.
 */
#include "AppPathsKit/AppPaths.h"

#include "TempHome.h"

#include <gtest/gtest.h>

using namespace AppPathsKit;
using TestSupport::TempHome;

TEST(AppPathsTest, PlacesTheFolderAndItsFiles)
{
    // Must come before the cases: the path functions take no home argument, yet their expected
    // results start with this folder.
    TempHome home;
    const std::string& h = home.path();
    struct Case {
        AppPaths paths;
        std::string root;
    };
    const Case cases[] = {
        {AppPaths::applicationSupport("Notes"), h + "/Library/Application Support/Notes"},
        {AppPaths::homeDotDir("quorvel"), h + "/.quorvel"},
        {AppPaths::homeDotDir(""), h + "/."},
        {AppPaths{"/srv/app"}, "/srv/app"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.root);
        EXPECT_EQ(c.paths.root, c.root);
        EXPECT_EQ(c.paths.stateFile(), c.root + "/state.json");
        EXPECT_EQ(c.paths.settingsFile(), c.root + "/settings.json");
        EXPECT_EQ(c.paths.sqliteFile(), c.root + "/app.sqlite");
        EXPECT_EQ(c.paths.file("cache"), c.root + "/cache");
        // Differs from file() with the same name only by the trailing slash.
        EXPECT_EQ(c.paths.directory("cache"), c.root + "/cache/");
    }
    EXPECT_EQ(AppPaths::homeDotDir("quorvel"), AppPaths{h + "/.quorvel"});
    EXPECT_NE(AppPaths::homeDotDir("quorvel"), AppPaths::applicationSupport("quorvel"));
}
