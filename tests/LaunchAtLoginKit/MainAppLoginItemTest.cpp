/*
 * Checks the login item that is kept as a desktop entry in the user's autostart folder.
 * Registering writes the file with the program's path in its Exec line, unregistering deletes it,
 * and the registered state is read back from the file's text. The fixture points XDG_CONFIG_HOME
 * into a temporary home, so the real autostart folder is left alone. The cases cover the folder's
 * location, quoting, entries written by others and failures of the file system.
 */
#include "LaunchAtLoginKit/MainAppLoginItem.h"

#include "LaunchAtLoginKit/LaunchAtLogin.h"

#include "PlatformKit/FileSystem.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace LaunchAtLoginKit;

namespace {

// Nothing is created at this path: the tests depend on its text, not on a program being there.
constexpr const char* gui = "/opt/Varn/Dorvale.app/Contents/MacOS/Dorvale";

class MainAppLoginItemTest : public testing::Test {
protected:
    MainAppLoginItemTest() { home.setEnv("XDG_CONFIG_HOME", configHome); }

    std::string entryFile() const { return configHome + "/autostart/net.kelvane.dorvale.desktop"; }

    // Must stay above configHome, whose initializer calls home.file(). The constructor body runs
    // after both and can use them.
    TestSupport::TempHome home;
    const std::string configHome = home.file("config");
};

}  // namespace

TEST_F(MainAppLoginItemTest, WritesAndRemovesTheAutostartEntry)
{
    MainAppLoginItem item(gui);
    LaunchAtLogin launcher(item);
    EXPECT_EQ(item.entryPath(), entryFile());
    EXPECT_FALSE(launcher.isEnabled());

    EXPECT_TRUE(launcher.setEnabled(true));
    // The newlines around the texts searched below make them match whole lines, so a longer key or
    // value would not pass.
    const std::optional<std::string> text = PlatformKit::readFile(entryFile());
    ASSERT_TRUE(text.has_value());
    EXPECT_NE(text->find("[Desktop Entry]\n"), std::string::npos);
    EXPECT_NE(text->find("\nType=Application\n"), std::string::npos);
    EXPECT_NE(text->find("\nName=Dorvale\n"), std::string::npos);
    EXPECT_NE(text->find(std::string("\nExec=\"") + gui + "\"\n"), std::string::npos);
    EXPECT_TRUE(item.isRegistered());

    // Switching off deletes the file instead of marking the entry as hidden.
    EXPECT_FALSE(launcher.setEnabled(false));
    EXPECT_FALSE(PlatformKit::fileExists(entryFile()));
    EXPECT_NO_THROW(item.unregisterItem()) << "nothing to remove is no failure";
}

TEST_F(MainAppLoginItemTest, AutostartFolderFollowsXdgConfigHome)
{
    struct Case {
        const char* name;
        std::optional<std::string> value;
        std::string folder;
    };
    // An empty or relative value is treated like an unset one, and the folder falls back to
    // .config in the home folder.
    const std::vector<Case> cases = {
        {"set", configHome, configHome + "/autostart"},
        {"unset", std::nullopt, home.file(".config/autostart")},
        {"empty", "", home.file(".config/autostart")},
        {"relative (invalid)", "relative/config", home.file(".config/autostart")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        home.setEnv("XDG_CONFIG_HOME", c.value);
        EXPECT_EQ(MainAppLoginItem::autostartFolder(), c.folder);
        MainAppLoginItem item(gui);
        item.registerItem();
        EXPECT_TRUE(PlatformKit::fileExists(c.folder + "/net.kelvane.dorvale.desktop"));
        // Three cases share the fallback folder. An entry left behind would let the next
        // fileExists check pass even if nothing was written.
        item.unregisterItem();
    }
}

TEST_F(MainAppLoginItemTest, QuotesReservedCharactersOfTheExecutablePath)
{
    const std::vector<std::string> paths = {
        "/Apps/My Apps/Dorvale.app/Contents/MacOS/Dorvale",
        "/Apps/\"quoted\"/$HOME/`id`/a\\b/100%/Dorvale",
        "/앱/도르베일/Dorvale",
        "/Apps/semi;colon&amp|pipe'single'/Dorvale",
    };
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        MainAppLoginItem item(path);
        item.registerItem();
        EXPECT_TRUE(item.isRegistered());
        // The same file must read as off for another program, which shows that the path is
        // compared and not just the file's existence.
        EXPECT_FALSE(MainAppLoginItem("/Apps/Other").isRegistered());
    }
    // Quoting first, then the string escapes: a literal backslash is written as four.
    MainAppLoginItem item("/a b/c\"d$e\\f%g");
    item.registerItem();
    // In the file, the quote becomes \\" and the dollar sign \\$: quoting adds one backslash and
    // the string escape doubles it. The single backslash turns into two and then four, and % is
    // doubled because it starts a field code in Exec.
    EXPECT_NE(PlatformKit::readFile(entryFile())->find("\nExec=\"/a b/c\\\\\"d\\\\$e\\\\\\\\f%%g\"\n"),
              std::string::npos)
        << *PlatformKit::readFile(entryFile());
}

TEST_F(MainAppLoginItemTest, EntriesThatDoNotStartThisProgramOrAreSwitchedOffReadAsOff)
{
    struct Case {
        const char* name;
        std::string text;
        bool registered;
    };
    const std::string exec = std::string("Exec=\"") + gui + "\"\n";
    // In "hidden" and "switched off" the Exec line is the right one, so the extra key alone turns
    // the entry off. "other group only" has the right line too, but outside [Desktop Entry]. The
    // last two rows show what the reader tolerates: a path without quotes, arguments after it,
    // comments and spaces around the equals sign.
    const std::vector<Case> cases = {
        {"another install", "[Desktop Entry]\nType=Application\nExec=\"/old/Dorvale.app/Contents/MacOS/Dorvale\"\n",
         false},
        {"hidden", "[Desktop Entry]\n" + exec + "Hidden=true\n", false},
        {"switched off", "[Desktop Entry]\n" + exec + "X-GNOME-Autostart-enabled=false\n", false},
        {"other group only", "[Desktop Action x]\n" + exec, false},
        {"unquoted, with arguments", std::string("[Desktop Entry]\nExec=") + gui + " --hidden\n", true},
        {"spaces around keys", std::string("# comment\n[Desktop Entry]\nExec = \"") + gui + "\"\nHidden = false\n",
         true},
    };
    MainAppLoginItem item(gui);
    LaunchAtLogin launcher(item);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::writeTestFile(entryFile(), c.text);
        EXPECT_EQ(item.isRegistered(), c.registered);
        // Switching on rewrites the entry for this program.
        EXPECT_TRUE(launcher.setEnabled(true));
    }
}

TEST_F(MainAppLoginItemTest, RefusedRegistrationThrowsAndTheSwitchStaysOff)
{
    // A line break in the path would end the Exec line early and start a new one. All three paths
    // are rejected before a file appears.
    for (const std::string& path : {std::string("relative/Dorvale"), std::string(), std::string("/Apps/line\nbreak")}) {
        SCOPED_TRACE(path);
        MainAppLoginItem item(path);
        EXPECT_THROW(item.registerItem(), LoginItemError);
        // The launcher takes in the exception and reports the state read back, which is still off.
        EXPECT_FALSE(LaunchAtLogin(item).setEnabled(true));
        EXPECT_FALSE(PlatformKit::fileExists(entryFile()));
    }

    // The autostart folder cannot be created: a file is in its way.
    TestSupport::writeTestFile(configHome + "/autostart", "not a folder");
    MainAppLoginItem item(gui);
    // The exception type is left open here, unlike the LoginItemError required above, and
    // setEnabled has to cope with it all the same.
    EXPECT_ANY_THROW(item.registerItem());
    EXPECT_FALSE(LaunchAtLogin(item).setEnabled(true));

    // The entry cannot be removed: a non-empty folder sits at its path.
    std::filesystem::remove(configHome + "/autostart");
    // The entry's own path becomes a folder with a file in it, which a plain removal cannot
    // delete.
    TestSupport::writeTestFile(entryFile() + "/inside", "");
    EXPECT_THROW(item.unregisterItem(), LoginItemError);
}
