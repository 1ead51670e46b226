#include "DorvaleViewRules/SoftwarePane.h"

#include <gtest/gtest.h>

using namespace DorvaleViewRules;
using Block = SoftwarePane::Block;

TEST(SoftwarePaneTest, ProductsWinOverAnErrorAndAnErrorOverTheEmptyState)
{
    EXPECT_EQ(SoftwarePane::block(true, false), Block::catalogue);
    EXPECT_EQ(SoftwarePane::block(true, true), Block::catalogue);
    EXPECT_EQ(SoftwarePane::block(false, true), Block::syncIssue);
    EXPECT_EQ(SoftwarePane::block(false, false), Block::empty);
}

TEST(SoftwarePaneTest, TheSyncIssueFollowsTheSessionAndTheVaultWording)
{
    struct Case {
        bool signedIn;
        const char* error;
        SoftwarePane::SyncIssue expected;
    };
    const Case cases[]{
        {true, "HTTP 503", {"account.sync_issue", "exclamationmark.triangle", false}},
        {false, "not signed in", {"DorvaleHubSoftwarePane.label", "person.crop.circle.badge.questionmark", false}},
        {true, "The VAULT is locked", {"account.sync_issue", "exclamationmark.triangle", true}},
        {false, "vessra did not answer", {"DorvaleHubSoftwarePane.label", "person.crop.circle.badge.questionmark", true}},
        {true, "Vessra", {"account.sync_issue", "exclamationmark.triangle", true}},
        {true, "vau lt", {"account.sync_issue", "exclamationmark.triangle", false}},
        {true, "", {"account.sync_issue", "exclamationmark.triangle", false}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.error);
        EXPECT_EQ(SoftwarePane::syncIssue(test.signedIn, test.error), test.expected);
    }
}
