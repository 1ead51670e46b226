/*
 * Exercises the hand-over from a command-line tool to the application's own executable: finding it
 * in a bundle, deciding which first words go there, and replacing the process with it. The tests
 * that touch files build small bundles under a temporary home and pass the root folders in, so
 * applications installed on the machine do not count. The last test joins the steps in a forked
 * child and reads through a pipe what the started program says.
 */
#include "DualEntryKit/DualEntryDelegate.h"

#include "PlatformKit/Environment.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace DualEntryKit;
using TestSupport::TempHome;
using TestSupport::writeTestFile;

namespace {

DualEntryProfile profileForX()
{
    // Moved in, not assigned from literals: g++ 12 at -O2 takes a literal assigned to a
    // default string for an overlapping copy (-Wrestrict).
    DualEntryProfile profile;
    std::string gui = "X";
    std::string cli = "x";
    profile.guiExecutableName = std::move(gui);
    profile.cliProductName = std::move(cli);
    return profile;
}

/// A bundle <root>/<name>/Contents/MacOS/X; returns the executable's path.
std::string makeBundle(const std::string& root, const std::string& name, int mode = 0755)
{
    // The mode decides whether the search may pick the file, so 0644 gives a bundle that has to be
    // passed over.
    const std::string executable = root + "/" + name + "/Contents/MacOS/X";
    writeTestFile(executable, "#!/bin/sh\n", mode);
    return executable;
}

}  // namespace

TEST(DualEntryDelegateTest, LocatesTheFirstExecutableGUIInRootOrder)
{
    TempHome home;
    EXPECT_EQ(DualEntryDelegate::candidateRoots(home.path()),
              (std::vector<std::string>{"/Applications", home.path() + "/Applications"}));
    const std::string system = home.file("system");
    const std::string user = home.file("user");
    // Neither of the first two roots holds a bundle yet, so the search has to go on past them to
    // the last root.
    makeBundle(user, "A.app");
    EXPECT_EQ(DualEntryDelegate::locateGUIExecutable(profileForX(), std::vector<std::string>{home.file("missing"), system, user}),
              user + "/A.app/Contents/MacOS/X");
    makeBundle(system, "Zed.app");
    // Zed.app is written first, yet Beta.app is expected: within a root, names decide. Aaa.bundle
    // and Alpha.app sort earlier but drop out, and the user root's A.app loses because its root
    // comes second.
    const std::string first = makeBundle(system, "Beta.app");
    makeBundle(system, "Alpha.app", 0644);  // not executable: passed over
    makeBundle(system, "Aaa.bundle");       // no ".app"
    EXPECT_EQ(DualEntryDelegate::locateGUIExecutable(profileForX(), std::vector<std::string>{system, user}), first);

    auto other = profileForX();
    other.guiExecutableName = "Y";
    EXPECT_EQ(DualEntryDelegate::locateGUIExecutable(other, std::vector<std::string>{system, user}), std::nullopt);
}

TEST(DualEntryDelegateTest, DelegatesOnlyUnhandledWords)
{
    const std::set<std::string> local = {"status", "version"};
    const std::vector<std::pair<std::optional<std::string>, bool>> cases = {
        {std::nullopt, false}, {"", false}, {"--help", false}, {"-v", false},
        {"status", false},     {"open", true}, {"Status", true},
    };
    // Absent, empty and dash-led words stay with the tool. Matching is by exact case, so "Status"
    // is not the local "status" and is delegated.
    for (const auto& [first, expected] : cases) {
        SCOPED_TRACE(first.value_or("(absent)"));
        EXPECT_EQ(DualEntryDelegate::shouldDelegate(first, local), expected);
    }
}

TEST(DualEntryDelegateTest, UnavailableMessageBytes)
{
    EXPECT_EQ(DualEntryDelegate::unavailableMessage(profileForX()),
              "error: 'X' 앱 본체를 찾지 못해 명령을 넘길 수 없다.\n앱을 먼저 설치할 것: ordwin ship <app> release");
}

TEST(DualEntryDelegateTest, ExecWithoutAGUIChangesNothing)
{
    TempHome home;
    home.setEnv("TARKO_APP_DUAL_ENTRY_DELEGATED", std::nullopt);
    EXPECT_FALSE(DualEntryDelegate::exec({"open"}, profileForX(), std::vector<std::string>{home.file("none")}));
    // A marker left set after a failed hand-over would pass to programs started later, and their
    // guard would let misuse through.
    EXPECT_EQ(PlatformKit::environmentValue("TARKO_APP_DUAL_ENTRY_DELEGATED"), std::nullopt);
}

TEST(DualEntryDelegateTest, ExecHandsTheCommandToTheGUIPastItsGuard)
{
    namespace fs = std::filesystem;
    TempHome home;
    home.setEnv("TARKO_APP_STATE_ROOT", home.file("state"));
    home.setEnv("TARKO_APP_DUAL_ENTRY_DELEGATED", std::nullopt);
    const std::string root = home.file("Applications");
    const std::string gui = root + "/X.app/Contents/MacOS/X";
    fs::create_directories(fs::path(gui).parent_path());
    fs::copy_file(DUAL_ENTRY_PROBE_PATH, gui);
    writeTestFile(root + "/X.app/Contents/Resources/package-identity.json", R"({"cli_product": "x", "gui_product": "X"})");

    int output[2];
    ASSERT_EQ(::pipe(output), 0);
    // A successful exec does not come back, so it runs in a child and the test process survives.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(output[1], STDOUT_FILENO);
        ::close(output[0]);
        ::close(output[1]);
        // "status" is the tool's own word: the guard lets it through only when delegated.
        DualEntryDelegate::exec({"status"}, profileForX(), std::vector<std::string>{root});
        ::_exit(99);
    }
    ::close(output[1]);
    std::string text;
    char buffer[256];
    ssize_t count;
    // Reading ends when the last write end closes, which is why the parent gave up its own.
    // Draining the pipe before waitpid keeps the child from blocking on a full one.
    while ((count = ::read(output[0], buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(output[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // The probe returns 0, whereas 99 would mean that exec came back.
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(text, "running\n");
}
