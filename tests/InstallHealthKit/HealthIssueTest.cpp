/*
 * Pins the text form of issue kinds and severities and the equality of whole issues. Conversion
 * runs both ways, from enum value to text and back through an optional, and text without an exact
 * match gives nullopt. The other audit tests compare complete issues, so they depend on the
 * equality checked here.
 */
#include "InstallHealthKit/HealthIssue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace InstallHealthKit;
using Kind = HealthIssue::Kind;
using Severity = HealthIssue::Severity;

TEST(HealthIssueTest, KindsKeepTheirOrderAndExactRawValues)
{
    // Compared as a sequence, so renaming, reordering, adding or dropping a kind in allKinds fails
    // until this list follows.
    const std::vector<std::string> expected = {
        "launchAgentDirectExec", "launchAgentDangling",     "duplicateBundleID", "duplicateInstance",
        "missingExtension",      "installScriptDivergence", "shimDropsExtension", "fatalLaunchCrash",
        "denyListRunning",       "fennexFeedWithoutFramework", "cliSymlinkCheck", "cliFennexRpath",
    };
    std::vector<std::string> raw;
    for (const auto kind : allKinds) {
        raw.emplace_back(rawValue(kind));
        // The round trip also catches two kinds sharing one text, since the second would come back
        // as the first.
        EXPECT_EQ(healthIssueKindFromRaw(rawValue(kind)), kind);
    }
    EXPECT_EQ(raw, expected);
}

TEST(HealthIssueTest, RawValuesMatchExactlyOrGiveNothing)
{
    // Near misses: one wrong letter case, whole words in another case, empty text and a leading
    // space. Nothing is trimmed or folded before the comparison.
    for (const std::string text : {"duplicateBundleId", "CLIFENNEXRPATH", "clifennexrpath", "", " fatalLaunchCrash"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(healthIssueKindFromRaw(text), std::nullopt);
    }
    EXPECT_EQ(healthIssueSeverityFromRaw("error"), Severity::error);
    EXPECT_EQ(healthIssueSeverityFromRaw("warning"), Severity::warning);
    EXPECT_EQ(healthIssueSeverityFromRaw("Warning"), std::nullopt);
    EXPECT_EQ(healthIssueSeverityFromRaw(""), std::nullopt);
    // Stops the test here on a wrong size, because front() on an empty container is undefined.
    ASSERT_EQ(allSeverities.size(), 2u);
    EXPECT_EQ(allSeverities.front(), Severity::error);
}

TEST(HealthIssueTest, EqualOnlyWhenEveryFieldIsEqual)
{
    const HealthIssue base(Kind::launchAgentDirectExec, Severity::error, "label", "detail", "remedy", true);
    EXPECT_EQ(base, HealthIssue(Kind::launchAgentDirectExec, Severity::error, "label", "detail", "remedy", true));
    // Each entry departs from base in a single field, so a field left out of the comparison fails
    // at its own index. The text changes are tiny on purpose: a capital letter, a trailing space,
    // a full stop.
    const std::vector<HealthIssue> others = {
        {Kind::launchAgentDangling, Severity::error, "label", "detail", "remedy", true},
        {Kind::launchAgentDirectExec, Severity::warning, "label", "detail", "remedy", true},
        {Kind::launchAgentDirectExec, Severity::error, "Label", "detail", "remedy", true},
        {Kind::launchAgentDirectExec, Severity::error, "label", "detail ", "remedy", true},
        {Kind::launchAgentDirectExec, Severity::error, "label", "detail", "remedy.", true},
        {Kind::launchAgentDirectExec, Severity::error, "label", "detail", "remedy", false},
    };
    for (std::size_t i = 0; i < others.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NE(base, others[i]);
    }
}
