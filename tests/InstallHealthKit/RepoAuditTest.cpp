/*
 * Checks the audit of an app's install and make scripts, given as plain text, so nothing is run or
 * read from disk. An install script that hands over to the shared installer is tested for dropped
 * extensions, and one that installs by itself is tested for a hardcoded bundle name that differs
 * from the declared one. The tables pin the choice between these two paths; the later tests pin
 * texts, severities, list order and the two static helpers.
 */
#include "InstallHealthKit/RepoAudit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace InstallHealthKit;
using Kind = HealthIssue::Kind;

namespace {

// Counts as a shim because the shared script is mentioned on a line that is not a comment.
const std::string shim = "#!/bin/sh\nexec \"$ROOT/scripts/install-macos-app.sh\" \"$@\"\n";
// Mentions the shared script in a comment only, so it has to be judged by its DEST line like a
// custom script.
const std::string commentedShim = "#!/bin/sh\n# was: scripts/install-macos-app.sh\nDEST=\"$DEST_ROOT/Old Name.app\"\n";
const std::string custom = "#!/bin/sh\nDEST=\"$INSTALL_ROOT/Old Name.app\"\ncp -R build \"$DEST\"\n";
// Carries two extension markers, the ".appex" suffix and the PlugIns folder; either would be
// enough alone.
const std::string extensions = "cp -R build/Share.appex \"$APP/Contents/PlugIns/\"\n";

}  // namespace

TEST(RepoAuditTest, OneApplicationTable)
{
    struct Case {
        std::string name;
        RepoApp app;
        std::optional<Kind> expected;
    };
    // Values run: app path, bundle name, install script, make script. A shim is an issue only when
    // the make script builds extensions. The commented shim is paired with such a script on
    // purpose: misread as a shim it would give shimDropsExtension. A custom script needs a
    // declared name to differ from, so nullopt gives nothing, and a DEST under $HOME is not read
    // as an install destination.
    const std::vector<Case> cases = {
        {"no install script", {"apps/a", "New", std::nullopt, extensions}, std::nullopt},
        {"shim with extensions", {"apps/a", "New", shim, extensions}, Kind::shimDropsExtension},
        {"shim without make script", {"apps/a", "New", shim, std::nullopt}, std::nullopt},
        {"shim with a plain make script", {"apps/a", "New", shim, "swift build\n"}, std::nullopt},
        {"a commented mention is no shim", {"apps/a", "New", commentedShim, extensions}, Kind::installScriptDivergence},
        {"custom, other name", {"apps/a", "New", custom, std::nullopt}, Kind::installScriptDivergence},
        {"custom, same name", {"apps/a", "Old Name", custom, std::nullopt}, std::nullopt},
        {"custom, no bundle name", {"apps/a", std::nullopt, custom, std::nullopt}, std::nullopt},
        {"custom, another root variable", {"apps/a", "New", "DEST=\"$HOME/Old.app\"\n", std::nullopt}, std::nullopt},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto issues = RepoAudit().audit(testCase.app);
        if (!testCase.expected) {
            EXPECT_TRUE(issues.empty());
            continue;
        }
        // Must stop the test on failure, because the lines below index the first issue.
        ASSERT_EQ(issues.size(), 1u);
        EXPECT_EQ(issues[0].kind, *testCase.expected);
        EXPECT_EQ(issues[0].subject, "apps/a");
    }
}

TEST(RepoAuditTest, DivergenceTextsAndListOrder)
{
    // "apps/zed" is given first and returned last, so the list is sorted by path. The severities
    // differ as well: losing extensions is an error, a differing name a warning.
    const auto issues = RepoAudit().audit(std::vector<RepoApp>{
        {"apps/zed", "New", custom, std::nullopt},
        {"apps/alpha", "New", shim, "ditto XPCServices"},
    });
    ASSERT_EQ(issues.size(), 2u);
    EXPECT_EQ(issues[0].subject, "apps/alpha");
    EXPECT_EQ(issues[0].severity, HealthIssue::Severity::error);
    EXPECT_EQ(issues[1].subject, "apps/zed");
    EXPECT_EQ(issues[1].severity, HealthIssue::Severity::warning);
    EXPECT_EQ(issues[1].detail,
              "install-app.sh 가 'Old Name.app' 으로 설치하는데 Info.plist 정본은 'New' 다 — 구·신 번들이 공존하게 된다.");
    EXPECT_EQ(issues[1].remedy, "공용 scripts/install-macos-app.sh 로 위임하는 shim 으로 바꾼다(이름은 CFBundleName 이 정본).");
}

TEST(RepoAuditTest, ExtensionMarkersAndHardcodedName)
{
    // One marker per text, so a marker that is no longer recognised fails under its own trace. The
    // check after the loop shows that lowercase look-alikes do not count.
    for (const std::string script : {"x.appex", "Contents/PlugIns", "Library/LaunchServices/helper", "XPCServices"}) {
        SCOPED_TRACE(script);
        EXPECT_TRUE(RepoAudit::buildsExtensions(script));
    }
    EXPECT_FALSE(RepoAudit::buildsExtensions("plugins launchservices xpc"));
    // With two destinations the first one is used, and ".app" is cut from the name.
    EXPECT_EQ(RepoAudit::hardcodedBundleName("DEST=\"$DEST_ROOT/A.app\"\nDEST=\"$DEST_ROOT/B.app\""), "A");
    // A name built from a shell variable is not hardcoded, so there is nothing to compare with the
    // declared one.
    EXPECT_EQ(RepoAudit::hardcodedBundleName("DEST=\"$DEST_ROOT/$NAME.app\""), std::nullopt);
}
