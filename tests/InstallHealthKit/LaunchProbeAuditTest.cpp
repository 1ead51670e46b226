/*
 * Checks how the stderr text of a trial launch becomes a crash issue. The first test runs one
 * failing probe per text and pins which rule wins and what detail it writes; the second varies the
 * probe's other fields to show which launches are considered, and in what order the issues come
 * back. Text that no rule recognises gives no issue, even after a failed exit.
 */
#include "InstallHealthKit/LaunchProbeAudit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace InstallHealthKit;

namespace {

// The baseline is a probe that counts: not skipped, exited early, exit code 1. Tests then change
// one field at a time.
LaunchProbe failing(std::string bundleID, std::string stderrText)
{
    return {std::move(bundleID), "Vessra", "/Applications/Vessra.app", false, true, 1, std::move(stderrText)};
}

}  // namespace

TEST(LaunchProbeAuditTest, RulePrecedence)
{
    struct Case {
        std::string name;
        std::string stderrText;
        std::string detail;  ///< empty: no issue
    };
    // The first text fits two rules, and the resource bundle beats the framework; its detail keeps
    // just the last path component, "Vessra_Kit.bundle". Where output is quoted, it is the first
    // non-empty line: the two leading newlines are skipped, and "second line" and "more" are left
    // out.
    const std::vector<Case> cases = {
        {"bundle not copied",
         "\nFatal error: could not load resource bundle: from /x/Vessra.app/Contents/Resources/Vessra_Kit.bundle\n"
         "Library not loaded: @rpath/Fennex.framework/Fennex\n",
         "Vessra 실행 즉시 fatal — ZELM 리소스 번들이 .app 에 복사되지 않음:\n    Vessra_Kit.bundle"},
        {"bundle failed without a path",
         "\n\nFatal error: could not load resource bundle\nsecond line\n",
         "Vessra 실행 즉시 fatal — ZELM 리소스 번들 로드 실패:\n    Fatal error: could not load resource bundle"},
        {"framework not embedded", "dyld[1]: Library not loaded: @rpath/Fennex.framework/Versions/A/Fennex\n",
         "Vessra 실행 즉시 fatal — Fennex.framework 가 .app 에 임베드되지 않음(dyld 로드 실패)."},
        {"other loader fatal", "dyld: symbol not found\nmore", "Vessra 실행 즉시 fatal:\n    dyld: symbol not found"},
        {"runtime fatal", "Fatal error: Unexpectedly found nil", "Vessra 실행 즉시 fatal:\n    Fatal error: Unexpectedly found nil"},
        {"unrecognised", "segmentation fault", ""},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto issues = LaunchProbeAudit().audit({failing("id.vessra", testCase.stderrText)});
        if (testCase.detail.empty()) {
            EXPECT_TRUE(issues.empty());
            continue;
        }
        // Stops before indexing if the list is empty or holds more than one issue.
        ASSERT_EQ(issues.size(), 1u);
        EXPECT_EQ(issues[0].detail, testCase.detail);
        EXPECT_EQ(issues[0].kind, HealthIssue::Kind::fatalLaunchCrash);
        EXPECT_EQ(issues[0].subject, "id.vessra");
        EXPECT_FALSE(issues[0].isAutoFixable);
    }
}

TEST(LaunchProbeAuditTest, OnlyFailedEarlyExitsCountAndResultsSortByBundle)
{
    const std::string fatal = "Fatal error: boom";
    // The subjects start with "a", so a probe let through by mistake would sort to the front and
    // fail the checks.
    auto skipped = failing("a.skipped", fatal);
    skipped.skipped = true;
    auto stillRunning = failing("a.running", fatal);
    stillRunning.exitedEarly = false;
    auto cleanExit = failing("a.clean", "");
    cleanExit.exitCode = 0;
    auto unknownExit = failing("a.unknown", "");
    unknownExit.exitCode = std::nullopt;  // classified, but no rule matches empty output
    // Exit code 0 does not excuse fatal output: this probe is reported, whereas the clean one
    // above has code 0 and no text.
    auto zeroWithOutput = failing("b.zero", fatal);
    zeroWithOutput.exitCode = 0;
    // "c.last" goes in first and "b.zero" last, so the expected order can only come from sorting.
    const auto issues =
        LaunchProbeAudit().audit({failing("c.last", fatal), skipped, stillRunning, cleanExit, unknownExit, zeroWithOutput});
    ASSERT_EQ(issues.size(), 2u);
    EXPECT_EQ(issues[0].subject, "b.zero");
    EXPECT_EQ(issues[1].subject, "c.last");
}
