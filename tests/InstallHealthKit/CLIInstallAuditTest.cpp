/*
 * Compares the audit of installed command-line tools with complete expected issues, so a changed
 * word in a detail or remedy fails here as much as a changed kind. Small builders produce the
 * expected dangling-link, copy and framework issues. One test passes single specs to auditOne and
 * pins which issues a spec gives; the other passes a list to audit and pins how the results are
 * merged and sorted.
 */
#include "InstallHealthKit/CLIInstallAudit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace InstallHealthKit;
using Kind = HealthIssue::Kind;
using Severity = HealthIssue::Severity;

namespace {

// Matched with case: "libFennex.so.1" raises the framework issue, while "libfennex.so" in the
// table below does not.
const std::string linksFennex = " 0x0000000000000001 (NEEDED) Shared library: [libFennex.so.1]\n";
const std::string linksNothing = " 0x0000000000000001 (NEEDED) Shared library: [libc.so.6]\n";

HealthIssue danglingIssue(const std::string& name, const std::string& path)
{
    return {Kind::cliSymlinkCheck, Severity::error, name, "dangling 심링크",
            path + " 타겟을 고치거나 PATH CLI 를 재설치한다.", false};
}

HealthIssue copyIssue(const std::string& name, const std::string& path)
{
    return {Kind::cliSymlinkCheck, Severity::warning, name, "CLI가 복사본입니다 — 심링크로 전환하세요",
            "복사본을 지우고 " + path + " 를 번들 Helpers 바이너리로 심링크한다.", false};
}

HealthIssue fennexIssue(const std::string& name)
{
    return {Kind::cliFennexRpath, Severity::warning, name,
            "CLI 바이너리가 Fennex 을 로드한다 — 업데이트는 GUI 앱이 담당하므로 CLI 에는 불필요하다.",
            "CLI 타깃에서 Fennex/FennexUpdateKit 링크를 제거하고 재설치한다.", false};
}

}  // namespace

TEST(CLIInstallAuditTest, OneToolTable)
{
    struct Case {
        std::string name;
        CLIInstallSpec spec;
        std::vector<HealthIssue> expected;
    };
    // A link is dangling only when its destination is known to be missing: false gives an issue,
    // nullopt gives none. A copy is reported whether the destination is present or unknown. When
    // both issues apply, auditOne puts the copy before the framework.
    const std::vector<Case> cases = {
        {"healthy link", {"ordwin", "/usr/local/bin/ordwin", true, true, linksNothing}, {}},
        {"link, destination unknown", {"ordwin", "/p/ordwin", true, std::nullopt, linksNothing}, {}},
        {"dangling link", {"ordwin", "/p/ordwin", true, false, linksNothing}, {danglingIssue("ordwin", "/p/ordwin")}},
        {"copy whose destination exists", {"ordwin", "/p/ordwin", false, true, linksNothing},
         {copyIssue("ordwin", "/p/ordwin")}},
        {"copy that links the framework", {"ordwin", "/p/ordwin", false, std::nullopt, linksFennex},
         {copyIssue("ordwin", "/p/ordwin"), fennexIssue("ordwin")}},
        {"framework name in another case", {"ordwin", "/p/ordwin", true, true, "libfennex.so"}, {}},
    };
    const CLIInstallAudit audit;
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(audit.auditOne(testCase.spec), testCase.expected);
    }
}

TEST(CLIInstallAuditTest, SortsBySubjectThenRawKind)
{
    // Given out of order so that the sort shows. The two zeta issues also swap places compared
    // with auditOne, because "cliF" comes before "cliS"; the healthy "mid" adds nothing.
    const std::vector<CLIInstallSpec> specs = {
        {"zeta", "/p/zeta", false, std::nullopt, linksFennex},
        {"alpha", "/p/alpha", true, false, ""},
        {"mid", "/p/mid", true, true, linksNothing},
    };
    const std::vector<HealthIssue> expected = {
        danglingIssue("alpha", "/p/alpha"),
        fennexIssue("zeta"),  // "cliFennexRpath" sorts before "cliSymlinkCheck"
        copyIssue("zeta", "/p/zeta"),
    };
    EXPECT_EQ(CLIInstallAudit().audit(specs), expected);
    EXPECT_TRUE(CLIInstallAudit().audit({}).empty());
}
