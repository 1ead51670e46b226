/*
 * Checks where ProcessWorkspace::open sends its target. Addresses and plain folders go to an
 * opener program, a bundle starts its own executable, and a missing path goes nowhere. Two files
 * tell these routes apart: the log that the fake opener writes and the marker that a bundle's
 * script writes. Refusals and failures arrive as a WorkspaceError, whose kind, path and reason the
 * tests examine.
 */
#include "CommandKit/ProcessWorkspace.h"

#include "ChildrenOfThisProcess.h"
#include "PollUntil.h"
#include "TempHome.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/PropertyList.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

using namespace CommandKit;
using PlatformKit::WorkspaceError;
namespace fs = std::filesystem;

namespace {

class ProcessWorkspaceTest : public ::testing::Test {
protected:
    TestSupport::TempHome home;
    ProcessWorkspace workspace{FAKE_TOOL_PATH};

    // The opener finds its log file through the environment, so this has to be set before the
    // first open.
    void SetUp() override { home.setEnv("FAKE_TOOL_LOG", home.file("opener.log")); }

    // A missing log reads as empty, which is how the tests recognise that the opener was not run.
    [[nodiscard]] std::string openerLog() const { return PlatformKit::readFile(home.file("opener.log")).value_or(""); }

    /// A bundle whose Info.plist names `executableName`; the script at MacOS/run writes a marker.
    std::string makeBundle(const std::string& name, const nlohmann::json& executableName)
    {
        const std::string bundle = home.file(name + ".app");
        fs::create_directories(bundle + "/Contents/MacOS");
        // Starts as an object, not null, so that a null executableName still gives a property
        // list, just one without the key.
        nlohmann::json info = nlohmann::json::object();
        if (!executableName.is_null()) {
            info["CFBundleExecutable"] = executableName;
        }
        PlatformKit::writePropertyList(bundle + "/Contents/Info.plist", info);
        // All bundles write the same marker, so one check covers every bundle a test has made.
        TestSupport::writeTestFile(bundle + "/Contents/MacOS/run",
                                   "#!/bin/sh\necho started > '" + marker() + "'\n", 0755);
        return bundle;
    }

    [[nodiscard]] std::string marker() const { return home.file("started"); }

    // A bundle runs detached, so open may return before the script has written anything; hence the
    // polling.
    [[nodiscard]] bool waitForMarker() const
    {
        return TestSupport::pollUntil([this] { return PlatformKit::fileExists(marker()); });
    }

    /// No bundle was started, however slowly it would run: a started script is either still
    /// our (unreaped) child or has ended, and then it has written the marker.
    void expectNothingStarted() const
    {
        // The children are checked before the marker. A script that ends between the two checks
        // has written the marker by the second one; in the opposite order it could slip past both.
        EXPECT_EQ(TestSupport::childrenOfThisProcess(), "");
        EXPECT_FALSE(PlatformKit::fileExists(marker()));
    }
};

TEST_F(ProcessWorkspaceTest, UrlsAndFoldersGoToTheOpenerAsTheOnlyArgument)
{
    // The folder must exist, since a missing path is refused before the opener is reached. Its
    // spaces show that the path arrives as one argument.
    fs::create_directories(home.file("Folder With Space"));
    workspace.open("https://store.example/a?b=c", 30);
    workspace.open(home.file("Folder With Space"), 30);
    EXPECT_EQ(openerLog(), "https://store.example/a?b=c\n" + home.file("Folder With Space") + "\n");
}

TEST_F(ProcessWorkspaceTest, OpenerFailuresAreReportedWithPathAndReason)
{
    fs::create_directories(home.file("dir"));
    home.setEnv("FAKE_TOOL_STDERR", "no handler");
    home.setEnv("FAKE_TOOL_EXIT", "3");
    try {
        workspace.open(home.file("dir"), 30);
        FAIL() << "a failing opener is reported";
    } catch (const WorkspaceError& error) {
        EXPECT_EQ(error.kind(), WorkspaceError::Kind::failed);
        EXPECT_EQ(error.path(), home.file("dir"));
        EXPECT_NE(error.reason().find("status 3"), std::string::npos) << error.reason();
        EXPECT_NE(error.reason().find("no handler"), std::string::npos) << error.reason();
    }

    // The exit status is cleared so that the second attempt can fail only by lingering: the opener
    // sleeps 60 s against a limit of 0.5 s.
    home.setEnv("FAKE_TOOL_EXIT", std::nullopt);
    home.setEnv("FAKE_TOOL_SLEEP", "60");
    const auto started = std::chrono::steady_clock::now();
    try {
        workspace.open(home.file("dir"), 0.5);
        FAIL() << "a lingering opener times out";
    } catch (const WorkspaceError& error) {
        EXPECT_EQ(error.kind(), WorkspaceError::Kind::timedOut);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
}

TEST_F(ProcessWorkspaceTest, MailAddressesGoToTheOpenerEvenWhenAFolderHasTheirName)
{
    // A bundle named like the address lies in the working folder; a relative path would
    // find it, so the address must never be taken for a path.
    const std::string bundle = makeBundle("mailto:x", "run");
    // The working folder belongs to the whole process, so it is put back for the tests that
    // follow.
    const fs::path before = fs::current_path();
    fs::current_path(home.path());
    workspace.open("mailto:x.app", 30);
    // The scheme is recognised in capitals too, and the address is passed on as written.
    workspace.open("MAILTO:help@varn.example?subject=Hi", 30);
    fs::current_path(before);
    EXPECT_EQ(openerLog(), "mailto:x.app\nMAILTO:help@varn.example?subject=Hi\n");
    expectNothingStarted();
}

TEST_F(ProcessWorkspaceTest, MissingPathIsNotHandedToTheOpener)
{
    try {
        workspace.open(home.file("gone"), 30);
        FAIL();
    } catch (const WorkspaceError& error) {
        EXPECT_EQ(error.kind(), WorkspaceError::Kind::notFound);
        EXPECT_EQ(error.path(), home.file("gone"));
    }
    EXPECT_EQ(openerLog(), "");
}

TEST_F(ProcessWorkspaceTest, BundleStartsItsOwnExecutableDetached)
{
    const std::string bundle = makeBundle("Good", "run");
    workspace.open(bundle, 30);
    EXPECT_TRUE(waitForMarker());
    // An empty log rules out that the opener was run in addition to the script.
    EXPECT_EQ(openerLog(), "") << "a bundle is started, not handed to the opener";
}

TEST_F(ProcessWorkspaceTest, BundleExecutableFromDownloadedFilesIsCheckedBeforeItRuns)
{
    // A working script that writes the usual marker, so a bundle that managed to reach it would be
    // noticed by expectNothingStarted.
    TestSupport::writeTestFile(home.file("outside"), "#!/bin/sh\necho started > '" + marker() + "'\n", 0755);
    struct Case {
        const char* name;
        // Null leaves the key out of Info.plist; any other value is stored with its own type, so 7
        // becomes a number.
        nlohmann::json executable;
        // Changes the finished bundle before it is opened; left empty where the name alone is the
        // problem. For example, "../../../outside" climbs from MacOS through Contents and the
        // bundle to the home folder, where the script above lies.
        std::function<void(const std::string& bundle)> arrange;
    };
    const std::vector<Case> cases{
        {"no CFBundleExecutable", nullptr, {}},
        {"a path that climbs out", "../../../outside", {}},
        {"a path with a folder", "sub/run", {}},
        {"dot-dot", "..", {}},
        {"not a text", 7, {}},
        {"missing file", "absent", {}},
        {"not executable", "run", [](const std::string& b) { fs::permissions(b + "/Contents/MacOS/run", fs::perms(0644)); }},
        {"link leading outside", "link",
         [this](const std::string& b) { fs::create_symlink(home.file("outside"), b + "/Contents/MacOS/link"); }},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh name for each case keeps the links and permissions of one bundle out of the
        // next.
        const std::string bundle = makeBundle("Bad" + std::to_string(++index), c.executable);
        if (c.arrange) {
            c.arrange(bundle);
        }
        try {
            workspace.open(bundle, 30);
            FAIL() << "refused";
        } catch (const WorkspaceError& error) {
            EXPECT_EQ(error.kind(), WorkspaceError::Kind::notLaunchable);
            EXPECT_EQ(error.path(), bundle);
            EXPECT_FALSE(error.reason().empty());
        }
    }
    // Checked once after the loop, which covers every bundle because they share the marker.
    expectNothingStarted();
    EXPECT_EQ(openerLog(), "");
}

}  // namespace
