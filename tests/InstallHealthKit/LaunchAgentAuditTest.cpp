/*
 * Checks the audit of login agents: programs started directly from inside an app bundle, and
 * agents whose bundle is gone. The audit asks an injected path answerer whether a bundle exists,
 * so the tables need no real applications. Further tests cover the repaired arguments, the reading
 * of a property list into a spec, and the file-system answerer used on real files. The audit holds
 * a reference to its answerer, which therefore has to outlive it.
 */
#include "InstallHealthKit/LaunchAgentAudit.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <type_traits>
#include <vector>

using namespace InstallHealthKit;
using Kind = HealthIssue::Kind;

namespace {

// Answers from a fixed set, so a path exists exactly when the test listed it.
class FakePaths final : public PathExisting {
public:
    explicit FakePaths(std::set<std::string> existing) : m_existing(std::move(existing)) {}
    bool exists(const std::string& path) const override { return m_existing.contains(path); }

private:
    std::set<std::string> m_existing;
};

const std::string app = "/Applications/Vessra.app";
// Has the shape the audit recognises as direct execution. The bundle it then asks about is the
// part up to ".app".
const std::string executable = app + "/Contents/MacOS/Vessra";

}  // namespace

TEST(LaunchAgentAuditTest, IssueTable)
{
    struct Case {
        std::string name;
        LaunchAgentSpec spec;
        bool bundleExists;
        std::vector<Kind> expected;
        std::optional<std::vector<std::string>> repaired;
    };
    const std::vector<std::string> openArguments = {"/usr/bin/open", "-a", app};
    // Periodic agents may run a bundle's executable directly, but a missing bundle is still
    // reported for them. The repair looks at the spec alone, so it is offered even when the bundle
    // is gone, and it drops extra arguments: the executable with "--login" becomes open -a and the
    // bundle. A plain script names no bundle, so its absence raises nothing.
    const std::vector<Case> cases = {
        {"direct exec", {"a", {executable, "--login"}, false}, true, {Kind::launchAgentDirectExec}, openArguments},
        {"direct exec but periodic", {"a", {executable}, true}, true, {}, std::nullopt},
        {"direct exec, bundle gone", {"a", {executable}, false}, false,
         {Kind::launchAgentDirectExec, Kind::launchAgentDangling}, openArguments},
        {"periodic, bundle gone", {"a", {executable}, true}, false, {Kind::launchAgentDangling}, std::nullopt},
        {"open -a with a gone bundle", {"a", openArguments, false}, false, {Kind::launchAgentDangling}, std::nullopt},
        {"open -a with a present bundle", {"a", openArguments, false}, true, {}, std::nullopt},
        {"plain script", {"a", {"/usr/local/bin/sync.sh", "--quiet"}, false}, false, {}, std::nullopt},
        {"no arguments", {"a", {}, false}, false, {}, std::nullopt},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A named object, not a temporary, because the audit on the next line refers back to it.
        const FakePaths paths(testCase.bundleExists ? std::set<std::string>{app} : std::set<std::string>{});
        const auto issues = LaunchAgentAudit(paths).audit(testCase.spec);
        std::vector<Kind> kinds;
        for (const auto& issue : issues) {
            kinds.push_back(issue.kind);
            EXPECT_EQ(issue.subject, "a");
            // A direct start can be rewritten to open -a; no rewriting brings back a missing
            // bundle, so that issue is not fixable automatically.
            EXPECT_EQ(issue.isAutoFixable, issue.kind == Kind::launchAgentDirectExec);
        }
        EXPECT_EQ(kinds, testCase.expected);
        EXPECT_EQ(LaunchAgentAudit::repairedProgramArguments(testCase.spec), testCase.repaired);
    }
}

// The audit keeps a reference: a temporary answerer would be gone before the first question.
static_assert(std::is_constructible_v<LaunchAgentAudit, const FileSystemPaths&>);
// Keeps the deleted or absent rvalue constructor from being loosened by accident. The by-value
// form below tests the same thing, as the trait treats a plain type as an rvalue.
static_assert(!std::is_constructible_v<LaunchAgentAudit, FileSystemPaths&&>);
static_assert(!std::is_constructible_v<LaunchAgentAudit, FileSystemPaths>);

TEST(LaunchAgentAuditTest, DanglingNamesTheBundleAndListsKeepInputOrder)
{
    const FakePaths nothing({});
    const LaunchAgentAudit audit(nothing);
    // The explicit vector selects the list overload. "z.agent" stays ahead of "a.agent", so this
    // audit does not sort. The bundle is found both as the argument of open -a and by cutting down
    // an executable path, and the periodic agent is still checked.
    const auto issues = audit.audit(std::vector<LaunchAgentSpec>{
        {"z.agent", {"/usr/bin/open", "-a", "/Applications/Gone.app"}, false},
        {"a.agent", {"/Applications/Old.app/Contents/MacOS/Old"}, true},
    });
    ASSERT_EQ(issues.size(), 2u);
    EXPECT_EQ(issues[0].subject, "z.agent");
    EXPECT_EQ(issues[0].detail, "없는 번들을 가리킨다(/Applications/Gone.app) — 자동시작이 조용히 실패한다.");
    EXPECT_EQ(issues[1].subject, "a.agent");
    EXPECT_EQ(issues[1].detail, "없는 번들을 가리킨다(/Applications/Old.app) — 자동시작이 조용히 실패한다.");
}

TEST(LaunchAgentAuditTest, ReadsThePropertyList)
{
    struct Case {
        std::string name;
        nlohmann::json plist;
        std::vector<std::string> arguments;
        bool periodic;
    };
    // ProgramArguments wins when it is a non-empty list of texts. One number among them rejects
    // the whole list, so "/bin/a" is not kept and Program is used. For the calendar interval the
    // key's presence is enough, even with false as its value. The empty list is spelled
    // json::array() because empty braces would give null.
    const std::vector<Case> cases = {
        {"arguments", {{"ProgramArguments", {"/bin/a", "b"}}}, {"/bin/a", "b"}, false},
        {"empty arguments fall back to Program", {{"ProgramArguments", nlohmann::json::array()}, {"Program", "/bin/p"}},
         {"/bin/p"}, false},
        {"arguments that are not all texts", {{"ProgramArguments", {"/bin/a", 3}}, {"Program", "/bin/p"}}, {"/bin/p"}, false},
        {"neither", {{"Label", "x"}}, {}, false},
        {"start interval", {{"Program", "/bin/p"}, {"StartInterval", 300}}, {"/bin/p"}, true},
        {"calendar interval of any value", {{"Program", "/bin/p"}, {"StartCalendarInterval", false}}, {"/bin/p"}, true},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const LaunchAgentSpec spec("label", testCase.plist);
        EXPECT_EQ(spec.label, "label");
        EXPECT_EQ(spec.programArguments, testCase.arguments);
        EXPECT_EQ(spec.isPeriodic, testCase.periodic);
    }
}

TEST(LaunchAgentAuditTest, FileSystemPathsAsksTheFileSystem)
{
    TestSupport::TempHome home;
    // Writing the inner file also creates Real.app, so the question is about a folder and the
    // answerer may not insist on a regular file.
    TestSupport::writeTestFile(home.file("Real.app/Contents/Info.plist"), "x");
    EXPECT_TRUE(FileSystemPaths().exists(home.file("Real.app")));
    EXPECT_FALSE(FileSystemPaths().exists(home.file("Gone.app")));
}
