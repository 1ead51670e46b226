/*
 * Checks the record that describes one screen surface and the group of three that a window uses. A
 * surface must survive writing and parsing, and incomplete or mistyped input must be refused. The
 * group builds its ids from an app name, given directly or taken from a file identifier, and lists
 * its surfaces from sidebar to inspector.
 */
#include "WindowChromeKit/ScreenSurface.h"

#include "PlatformKit/JsonDecodeError.h"

#include <gtest/gtest.h>

#include <set>

using namespace WindowChromeKit;

TEST(ScreenSurfaceTest, RoundTripsAndRefusesMissingOrMistypedKeys)
{
    const ScreenSurface surface{"hub.sidebar", "사이드바", "Dorvale/HubWindow", "status --json"};
    const std::string text = PlatformKit::writeJson(surface.toJson(), {.pretty = false, .sortedKeys = false});
    // With sorting off the keys keep the order in which toJson adds them. Slashes are escaped and
    // Korean text is written unescaped.
    EXPECT_EQ(text, R"({"id":"hub.sidebar","title":"사이드바","source":"Dorvale\/HubWindow","readCommand":"status --json"})");
    EXPECT_EQ(ScreenSurface::fromJson(PlatformKit::parseJson(text)), surface);

    EXPECT_EQ(ScreenSurface::fromJson(
                  nlohmann::json{{"id", "a"}, {"title", "b"}, {"source", "c"}, {"readCommand", "d"}, {"extra", 1}}),
              (ScreenSurface{"a", "b", "c", "d"}));
    // Each pair list with text keys becomes a JSON object. The last entry is an explicit array, so
    // a document of the wrong shape is refused as well.
    const std::vector<nlohmann::json> broken = {
        {{"id", "a"}, {"title", "b"}, {"source", "c"}},                            // no readCommand
        {{"id", "a"}, {"title", "b"}, {"source", "c"}, {"readCommand", nullptr}},  // null
        {{"id", 1}, {"title", "b"}, {"source", "c"}, {"readCommand", "d"}},        // not a text
        nlohmann::json::array(),
    };
    for (const nlohmann::json& json : broken) {
        SCOPED_TRACE(json.dump());
        EXPECT_THROW((void)ScreenSurface::fromJson(json), PlatformKit::JsonDecodeError);
    }
}

TEST(ScreenSurfaceTest, ThreeColumnsShareTheReadCommandAndKeepTheirOrder)
{
    // The arguments are app name, command, three sources and three titles. An empty app name is
    // not replaced here: the ids simply start with the dot.
    ThreeColumnSurfaces surfaces = ThreeColumnSurfaces::make("", "cmd", "s1", "s2", "s3", "t1", "t2", "t3");
    EXPECT_EQ(surfaces.sidebar, (ScreenSurface{".sidebar", "t1", "s1", "cmd"}));
    EXPECT_EQ(surfaces.inspector, (ScreenSurface{".inspector", "t3", "s3", "cmd"}));
    // The set drops duplicates, so a size of 3 shows that the ids differ.
    std::set<std::string> ids;
    for (const ScreenSurface& surface : surfaces.all()) {
        ids.insert(surface.id);
    }
    EXPECT_EQ(ids.size(), 3u);

    // Works on a copy. One changed member makes the groups unequal, and all() must show changes
    // made after construction.
    ThreeColumnSurfaces other = surfaces;
    other.inspector.readCommand = "other";
    EXPECT_NE(other, surfaces);
    other.sidebar.title = "changed";
    EXPECT_EQ(other.all()[0].title, "changed");
    EXPECT_EQ(other.all()[2].readCommand, "other");
}

TEST(ScreenSurfaceTest, SurfacesFromTheSourceFileIdentifier)
{
    // The app is the first non-empty part between slashes: "//a//b" gives "a". Without such a
    // part, as in "" and "///", it is "app". The source keeps the identifier unchanged, slashes
    // included.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Dorvale/HubWindow", "Dorvale"}, {"/Dorvale/HubWindow", "Dorvale"}, {"HubWindow", "HubWindow"},
        {"", "app"},                      {"///", "app"},                    {"//a//b", "a"},
    };
    for (const auto& [file, app] : cases) {
        SCOPED_TRACE(file);
        const ThreeColumnSurfaces surfaces = ThreeColumnSurfaces::fromFile(file);
        EXPECT_EQ(surfaces.sidebar, (ScreenSurface{app + ".sidebar", "sidebar", file, "status --json"}));
        EXPECT_EQ(surfaces.content, (ScreenSurface{app + ".content", "content", file, "status --json"}));
        EXPECT_EQ(surfaces.inspector, (ScreenSurface{app + ".inspector", "inspector", file, "status --json"}));
    }
}
