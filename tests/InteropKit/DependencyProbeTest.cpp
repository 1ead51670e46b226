/*
 * Runs DependencyProbe against real files in a temporary home, so results don't depend on what the
 * machine has installed. The fixture creates the files, a probe is built from a search path and a
 * Homebrew prefix, and its findings are compared with expected ones. One table covers how a
 * dependency's kind selects the lookup and the wording of the result. The remaining tests cover
 * how findings combine into one verdict and when PATH is read.
 */
#include "InteropKit/DependencyProbe.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace InteropKit;

namespace {

// The id is derived from ref alone ("onpath" gives "dep-onpath"), so two kinds with the same ref
// share an id. Findings therefore have to be matched by position, not by id.
Capabilities::Dependency dependency(const std::string& kind, const std::string& ref, bool required = true)
{
    return Capabilities::Dependency{"dep-" + ref, kind, ref, required, "because", std::nullopt};
}

}  // namespace

class DependencyProbeTest : public ::testing::Test {
protected:
    // Returns the absolute path, which is what a successful finding reports as its detail. Passing
    // 0644 makes a file that exists but can't be executed.
    std::string tool(const std::string& relative, int mode = 0755)
    {
        TestSupport::writeTestFile(home.file(relative), "#!/bin/sh\n", mode);
        return home.file(relative);
    }

    // Also the directory that "~" stands for: the table expects "~/folder" to resolve to
    // home.file("folder").
    TestSupport::TempHome home;
};

TEST_F(DependencyProbeTest, ProbesEachDeclaredKind)
{
    // The same name goes into the Homebrew folder and into path1, so the reported path reveals
    // which was searched first: "cli" answers the Homebrew copy, "brew.formula" the PATH copy.
    const std::string brewTool = tool("brew/bin/both");
    const std::string pathTool = tool("path1/both");
    const std::string onlyOnPath = tool("path2/onpath");
    const std::string localTool = tool(".local/bin/localcli");
    const std::string notExecutable = tool("path1/plain", 0644);
    tool(".local/bin/plaincli", 0644);
    std::filesystem::create_directories(home.file("folder"));
    // The target is never created. The link itself exists, so a path check that didn't follow
    // links would wrongly call it present.
    std::filesystem::create_symlink(home.file("missing-target"), home.file("dangling"));
    std::filesystem::create_symlink(home.file("folder"), home.file("linked"));

    // Empty entries stand at the start, middle and end. Finding "onpath" in path2 shows that the
    // search carries on past them.
    const std::string pathEnv = ":" + home.file("path1") + "::" + home.file("path2") + ":";
    const DependencyProbe probe(pathEnv, home.file("brew"));

    struct Case {
        Capabilities::Dependency dependency;
        bool ok;
        std::string status;
        std::string detail;
    };
    // A command ref holding a slash is taken as a path: "/elsewhere/onpath" is missing although
    // PATH has an "onpath". Kinds are case-sensitive, so "Command" is unknown, and an unknown kind
    // still counts as ok. Executability matters for commands and CLIs, but not for the "path"
    // kind.
    const Case cases[] = {
        {dependency("command", "onpath"), true, "present", onlyOnPath},
        {dependency("brew.formula", "both"), true, "present", pathTool},
        {dependency("brew.cask", "absent"), false, "missing", "not found on PATH"},
        {dependency("command", "plain"), false, "missing", "not found on PATH"},
        {dependency("command", onlyOnPath), true, "present", onlyOnPath},
        {dependency("command", "/elsewhere/onpath"), false, "missing", "not found on PATH"},
        {dependency("cli", "both"), true, "present", brewTool},
        {dependency("cli", "localcli"), true, "present", localTool},
        {dependency("cli", "onpath"), true, "present", onlyOnPath},
        {dependency("cli", "plaincli"), false, "missing", "CLI not found"},
        {dependency("cli", "plain"), false, "missing", "CLI not found"},
        {dependency("path", notExecutable), true, "present", notExecutable},
        {dependency("path", "~/folder"), true, "present", home.file("folder")},
        {dependency("path", "~/linked"), true, "present", home.file("linked")},
        {dependency("path", "~/dangling"), false, "missing", "path not found: " + home.file("dangling")},
        {dependency("path", "~/nothing"), false, "missing", "path not found: " + home.file("nothing")},
        {dependency("permission", "camera"), true, "unchecked", "declaration-only in probe v1"},
        {dependency("credential", "store-key"), true, "unchecked", "declaration-only in probe v1"},
        {dependency("Command", "onpath"), true, "unknown-kind", "not probed"},
        {dependency("", "x"), true, "unknown-kind", "not probed"},
    };
    std::vector<Capabilities::Dependency> dependencies;
    for (const Case& item : cases) {
        dependencies.push_back(item.dependency);
    }
    const DependencyProbe::Report report = probe.probe(dependencies);
    // Must stop the test on a mismatch, because the loop uses each finding's index to pick its
    // row.
    ASSERT_EQ(report.findings.size(), std::size(cases));
    for (std::size_t index = 0; index < report.findings.size(); ++index) {
        const Case& item = cases[index];
        SCOPED_TRACE(item.dependency.kind + " " + item.dependency.ref);
        const DependencyProbe::Finding expected{item.dependency.id, item.dependency.kind, item.dependency.ref,
                                                item.dependency.required, item.ok, item.status, item.detail};
        EXPECT_EQ(report.findings[index], expected);
    }
    // Every row is required by default, so a single missing one, such as "plain", is enough to
    // fail the report.
    EXPECT_FALSE(report.ok());
}

TEST_F(DependencyProbeTest, OnlyRequiredFindingsDecideTheReport)
{
    const DependencyProbe probe(std::string(), home.file("brew"));
    EXPECT_TRUE(probe.probe({}).ok());
    EXPECT_TRUE(probe.probe({}).findings.empty());

    // The finding still records the failure; only the report's verdict ignores it, because the
    // dependency is optional.
    const DependencyProbe::Report optional = probe.probe({dependency("command", "absent", false)});
    EXPECT_TRUE(optional.ok());
    EXPECT_FALSE(optional.findings.at(0).ok);
    EXPECT_FALSE(probe.probe({dependency("command", "absent", true)}).ok());
    // Kinds that aren't probed can't fail a report, even when they are marked required.
    EXPECT_TRUE(probe.probe({dependency("Command", "absent", true), dependency("permission", "x", true)}).ok());
}

TEST_F(DependencyProbeTest, CapturesPathAtConstruction)
{
    tool("bin1/tool");
    // With no PATH value the probe holds an empty search path, and a lookup ends in an ordinary
    // missing finding instead of an error.
    home.setEnv("PATH", std::nullopt);
    const DependencyProbe withoutPath;
    EXPECT_EQ(withoutPath.pathEnv, "");
    EXPECT_EQ(withoutPath.homebrewPrefix, "/opt/homebrew");
    EXPECT_EQ(withoutPath.probe({dependency("command", "tool")}).findings.at(0).detail, "not found on PATH");

    home.setEnv("PATH", home.file("bin1"));
    const DependencyProbe captured;
    // Changed after construction but before probing, so the tool is found only if the probe kept
    // its own copy of PATH.
    home.setEnv("PATH", "/nowhere");
    EXPECT_EQ(captured.probe({dependency("command", "tool")}).findings.at(0).detail, home.file("bin1/tool"));
}
