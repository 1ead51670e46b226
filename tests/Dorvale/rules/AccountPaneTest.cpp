// The account pane's blocks and notices as the pane shows them, with every text filled.

#include "DorvaleViewRules/Account.h"

#include "RuleTexts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace DorvaleViewRules;
using DorvaleCore::VarnAccountSessionState;
using DorvaleCore::VarnAccountStatus;

namespace {

// Plain slots (%d, %@) and numbered ones (%1$d, %2$@) are mixed on purpose in the table, so the
// filling of both forms is exercised by the tests below.
const TextLookup texts = RuleTexts::table({
    {"common.count", "%d items"},
    {"common.monorepo_count", "%1$d apps"},
    {"common.signedIn", "Signed in"},
    {"common.none", "None"},
    {"account.endpoint_override", "%1$@ → %2$@"},
    {"account.endpoint_malformed", "bad %1$@: %2$@"},
    {"account.endpoint_drift", "saved %@"},
});

// Only the session is required; a host or plan left out stays nullopt, which is how the cases
// below reach the fallback texts. The host goes into accountLabel.
VarnAccountStatus status(VarnAccountSessionState session, std::optional<std::string> host = std::nullopt,
                         std::optional<std::string> plan = std::nullopt)
{
    VarnAccountStatus result;
    result.session = session;
    result.accountLabel = std::move(host);
    result.planLabel = std::move(plan);
    return result;
}

}  // namespace

// Runs each case through Account::blocks and compares the result block by block. The lower block
// follows the session alone: signedIn gives the actions, while signedOut, unknown and no status at
// all give the forms.
TEST(AccountPaneTest, EachAccountStateGivesItsGroupsAndLowerBlock)
{
    using S = VarnAccountSessionState;
    using Lower = Account::LowerBlock;
    struct Case {
        const char* name;
        // Cases fill this by position and leave out the trailing members, which then keep their
        // defaults: an empty Inputs expects "0 items", no status rows and no sync issue.
        Account::Inputs inputs;
        Account::Blocks blocks;
    };
    // The last status row shows the plan when there is one ("device-sso"), else "Signed in" for a
    // signed-in session and "None" for the others. The fleet text depends on the developer tools
    // flag first: with it on, no fleet list gives "0 apps" and 7 gives "7 apps"; with it off, 7
    // gives nothing. The sync issue is passed on unchanged in both sessions.
    const std::vector<Case> cases{
        {"no status yet: forms, no status group", {}, {"0 items", std::nullopt, std::nullopt, std::nullopt, Lower::signedOutForms}},
        {"signed out without a plan", {status(S::signedOut), 3},
         {"3 items", std::nullopt, Account::StatusRows{"signedOut", std::nullopt, "None"}, std::nullopt,
          Lower::signedOutForms}},
        {"unknown keeps the forms", {status(S::unknown, "store.example")},
         {"0 items", std::nullopt, Account::StatusRows{"unknown", "store.example", "None"}, std::nullopt,
          Lower::signedOutForms}},
        {"signed in without a plan", {status(S::signedIn, "store.example"), 42},
         {"42 items", std::nullopt, Account::StatusRows{"signedIn", "store.example", "Signed in"}, std::nullopt,
          Lower::signedInActions}},
        {"signed in with its plan", {status(S::signedIn, std::nullopt, "device-sso")},
         {"0 items", std::nullopt, Account::StatusRows{"signedIn", std::nullopt, "device-sso"}, std::nullopt,
          Lower::signedInActions}},
        {"developer tools before a fleet list count 0", {std::nullopt, 0, true},
         {"0 items", "0 apps", std::nullopt, std::nullopt, Lower::signedOutForms}},
        {"developer tools with a fleet", {std::nullopt, 0, true, 7},
         {"0 items", "7 apps", std::nullopt, std::nullopt, Lower::signedOutForms}},
        {"a fleet without developer tools is not shown", {std::nullopt, 0, false, 7},
         {"0 items", std::nullopt, std::nullopt, std::nullopt, Lower::signedOutForms}},
        {"the sync issue while signed in", {status(S::signedIn), 0, false, std::nullopt, "HTTP 500"},
         {"0 items", std::nullopt, Account::StatusRows{"signedIn", std::nullopt, "Signed in"}, "HTTP 500",
          Lower::signedInActions}},
        {"the sync issue while signed out", {status(S::signedOut), 0, false, std::nullopt, "offline"},
         {"0 items", std::nullopt, Account::StatusRows{"signedOut", std::nullopt, "None"}, "offline",
          Lower::signedOutForms}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Account::Blocks shown = Account::blocks(c.inputs, texts);
        // Separate expectations let a failure name the block that differs, and the trace names the
        // case.
        EXPECT_EQ(shown.productCount, c.blocks.productCount);
        EXPECT_EQ(shown.fleetCount, c.blocks.fleetCount);
        EXPECT_EQ(shown.status, c.blocks.status);
        EXPECT_EQ(shown.syncIssue, c.blocks.syncIssue);
        EXPECT_EQ(shown.lower, c.blocks.lower);
    }
}

// Resolves the endpoint from the environment and the saved URL, then turns it into notices. The
// order in the expected value is override, malformed, drift, and a notice that does not apply is
// nullopt.
TEST(AccountPaneTest, TheEndpointNoticesAreFilledWithTheVariableAndItsValue)
{
    // The default URL is asked of the rule with nothing set, so the cases stay right if that
    // default changes.
    const std::string production = Account::endpoint({}, std::nullopt).resolved;
    struct Case {
        const char* name;
        PlatformKit::EnvironmentMap environment;
        std::optional<std::string> saved;
        Account::Notices notices;
    };
    const std::vector<Case> cases{
        {"nothing set", {}, std::nullopt, {}},
        {"nothing saved but blanks", {}, "  ", {}},
        {"a usable override, trimmed", {{"VARN_BASE_URL", " https://test.example:8443 "}}, std::nullopt,
         {"VARN_BASE_URL → https://test.example:8443", std::nullopt, std::nullopt}},
        {"no host is malformed", {{"VARN_BASE_URL", " http:// "}}, std::nullopt,
         {std::nullopt, "bad VARN_BASE_URL: http://", std::nullopt}},
        {"another scheme is malformed", {{"VARN_BASE_URL", "ftp://store.example"}}, std::nullopt,
         {std::nullopt, "bad VARN_BASE_URL: ftp://store.example", std::nullopt}},
        {"the same saved URL, trimmed, is no drift", {}, " " + production + "\n", {}},
        {"a trailing slash is a drift", {}, production + "/", {std::nullopt, std::nullopt, "saved " + production + "/"}},
        {"the saved URL against the override", {{"VARN_BASE_URL", "http://127.0.0.1:9"}}, " " + production + " ",
         {"VARN_BASE_URL → http://127.0.0.1:9", std::nullopt, "saved " + production}},
        {"a malformed override drifts from the production URL", {{"VARN_BASE_URL", "file:///x"}},
         "http://127.0.0.1:9", {std::nullopt, "bad VARN_BASE_URL: file:///x", "saved http://127.0.0.1:9"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Account::notices(Account::endpoint(c.environment, c.saved), texts), c.notices);
    }
}
