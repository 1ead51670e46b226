// The fleet actions from the command line against a fake build tool: one result line,
// the exit status, the configuration handed to the tool, and uninstall to the Trash.

#include "ToolProcess.h"

#include "FleetFixture.h"

#include "PlatformKit/FileSystem.h"

#include <filesystem>
#include <string>
#include <vector>

using namespace DorvaleCLITest;

namespace {

// Checks the fleet commands by their output, their status and the arguments they hand to a fake
// build script. The fixture writes one app, pendrel-tarko, into a temporary monorepo and a shell
// script named ordwin into the home's .local/bin. The script appends its arguments to a log, which
// takeRuns reads and deletes, so each table row sees its own runs alone.
class FleetActionsTest : public ToolTest {
protected:
    FleetActionsTest()
    {
        setEnv("VARN_DEV", "1");
        setEnv("TARKO_APP_MONO", home.file("mono"));
        FleetFixture::writeApp(home.file("mono"), "pendrel-tarko",
                               {{"CFBundleDisplayName", "Pendrel"}, {"CFBundleIdentifier", "net.kelvane.pendrel"}});
        buildTool(0);
    }

    /// The build tool notes each run's arguments and ends with `status`.
    void buildTool(int status)
    {
        // The arguments of a run are joined by spaces into one log line. Calling this again
        // replaces the script but leaves the log alone.
        TestSupport::writeTestFile(home.file(".local/bin/ordwin"),
                                   "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + home.file("ordwin.log")
                                       + "'\nexit " + std::to_string(status) + "\n",
                                   0755);
    }

    /// The runs of the build tool so far, then forgets them.
    std::vector<std::string> takeRuns()
    {
        std::vector<std::string> runs;
        // A missing log means that the tool never ran: the text is then empty, and removing a file
        // that is not there is no error.
        const std::string text = PlatformKit::readFile(home.file("ordwin.log")).value_or("");
        std::filesystem::remove(home.file("ordwin.log"));
        // Each record ends with a line break, so "a\nb\n" moves `start` from 0 to 2 and then to 4,
        // the size, which ends the loop.
        for (std::size_t start = 0; start < text.size();) {
            const std::size_t end = text.find('\n', start);
            runs.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return runs;
    }
};

TEST_F(FleetActionsTest, ActionsPrintOneResultLineAndFailWithStatusOne)
{
    struct Case {
        const char* name;
        int toolStatus;
        std::vector<std::string> arguments;
        std::string out;
        int status;
        std::vector<std::string> toolRuns;
    };
    const std::string failed = "Installing through ordwin failed (the tool is missing or every try failed).";
    // The short id pendrel is answered with the full one, while an id without a match is echoed as
    // typed. The script is told to install for an update too, and gets release when no
    // configuration is named.
    const std::vector<Case> cases{
        {"install with a configuration", 0, {"fleet", "install", "pendrel", "--config", "debug"},
         "ok install pendrel-tarko: Pendrel installed\n", 0, {"install pendrel-tarko debug"}},
        {"update with the default configuration", 0, {"fleet", "update", "pendrel"},
         "ok update pendrel-tarko: Pendrel updated\n", 0, {"install pendrel-tarko release"}},
        {"update with a configuration", 0, {"apps", "update", "pendrel", "--config", "beta"},
         "ok update pendrel-tarko: Pendrel updated\n", 0, {"install pendrel-tarko beta"}},
        // The tool is tried directly, then through a login shell.
        {"a failing build tool", 3, {"fleet", "install", "pendrel"}, "fail install pendrel-tarko: " + failed + "\n", 1,
         {"install pendrel-tarko release", "install pendrel-tarko release"}},
        {"an unknown app", 0, {"fleet", "install", "nowhere"}, "fail install nowhere: No fleet app matches that id.\n", 1, {}},
        {"uninstalling what is not installed", 0, {"fleet", "uninstall", "pendrel"},
         "fail uninstall pendrel-tarko: No installed bundle.\n", 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew for each row, or the rows after the failing one would still meet a script
        // that exits with 3.
        buildTool(c.toolStatus);
        const ToolRun result = run(c.arguments);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(takeRuns(), c.toolRuns);
    }
}

TEST_F(FleetActionsTest, UninstallMovesTheBundleToTheTrash)
{
    const std::string bundle = FleetFixture::writeBundle(home.file("Applications"), "Pendrel",
                                                         {{"CFBundleIdentifier", "net.kelvane.pendrel"}});
    // The option is accepted although uninstalling makes no use of it.
    const ToolRun result = run({"fleet", "uninstall", "pendrel", "--config", "ignored"});
    EXPECT_EQ(result.out, "ok uninstall pendrel-tarko: Moved to the Trash: " + bundle + "\n");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_FALSE(PlatformKit::fileExists(bundle));
    // The contents must turn up under Trash/files, where the freedesktop.org trash layout keeps
    // trashed items, which tells a move from a deletion.
    EXPECT_TRUE(PlatformKit::fileExists(home.file(".local/share/Trash/files/Pendrel.app/Contents/Info.plist")));
    EXPECT_TRUE(takeRuns().empty()) << "uninstalling needs no build tool";
}

}  // namespace
