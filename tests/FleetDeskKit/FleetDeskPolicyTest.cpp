/*
 * Pins the decision rules that need no file or process: whether an app's Dock icon is hidden, what
 * a process does about its own icon, which LSUIElement values count as true, and the raw chrome
 * names. The switch and the allow list are passed in as arguments, so there is nothing to set up.
 * The larger sets of cases are tables, with a trace that names the failing row.
 */
#include "FleetDeskKit/FleetDeskPolicy.h"

#include "FleetDeskKit/FleetChrome.h"
#include "FleetDeskKit/FleetDeskIdentity.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace FleetDeskKit;
using namespace FleetDeskKit::FleetDeskPolicy;

TEST(FleetDeskPolicyTest, HideDecisionFollowsSwitchFleetHubAndAllowList)
{
    // Pinned with ASSERT because the rows below rely on corvane being in this list.
    const std::vector<std::string> defaults = defaultDockBundleIds();
    ASSERT_EQ(defaults, (std::vector<std::string>{"net.kelvane.corvane", "net.kelvane.murlo"}));
    struct Case {
        const char* bundleId;
        bool hide;
        std::vector<std::string> list;
        bool expected;
    };
    // Hiding needs four things at once: the switch on, a fleet prefix, no hub word, and no
    // matching list entry.
    const std::vector<Case> cases = {
        {"net.kelvane.tool", false, defaults, false},             // switch off
        {"net.kelvane.tool", true, defaults, true},               // fleet, not allowed
        {"COM.Brenmoor.Editor", true, defaults, true},            // prefixes in any case
        {"org.example.app", true, defaults, false},               // outside the fleet
        {"com.brenmoor.quorvel-bar.menu", true, {}, false},       // hub, even with no exceptions
        {"net.kelvane.QuorvelBar", true, {}, false},              // the other hub word
        {"NET.KELVANE.CORVANE", true, defaults, false},           // allow list compared lower-cased
        {"net.kelvane.corvane", true, {}, true},                  // empty list: no exceptions
        {"net.kelvane.tool", true, {"Net.Kelvane.TOOL"}, false},  // list entries lower-cased too
        {"net.kelvanex.tool", true, defaults, false},             // the prefix ends with its dot
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.bundleId);
        EXPECT_EQ(shouldHideDockIcon(testCase.bundleId, testCase.hide, testCase.list), testCase.expected);
        EXPECT_EQ(forcesAccessory(testCase.bundleId, testCase.hide, testCase.list, true), testCase.expected);
        // A false last argument overrules the decision, even in the rows that expect hiding.
        EXPECT_FALSE(forcesAccessory(testCase.bundleId, testCase.hide, testCase.list, false));
    }
}

TEST(FleetDeskPolicyTest, ProcessActionAndUIElementTruthiness)
{
    EXPECT_EQ(processDockAction(true, true), ProcessDockAction::forceAccessory);
    // When the first argument is false, the second chooses between leaving the process alone and
    // forcing regular.
    EXPECT_EQ(processDockAction(false, true), ProcessDockAction::leave);
    EXPECT_EQ(processDockAction(false, false), ProcessDockAction::forceRegular);

    struct Case {
        std::optional<nlohmann::json> value;
        bool expected;
    };
    // Numbers count as true when they are not zero, but text is matched against accepted words
    // after trimming and case folding, so "2" is false. Arrays and a missing value are false.
    const std::vector<Case> cases = {
        {nlohmann::json(true), true}, {nlohmann::json(false), false}, {nlohmann::json(1), true},
        {nlohmann::json(0), false},   {nlohmann::json(0.5), true},    {nlohmann::json(" YES\n"), true},
        {nlohmann::json("true"), true}, {nlohmann::json("1"), true},  {nlohmann::json("2"), false},
        {nlohmann::json("no"), false}, {nlohmann::json::array({1}), false}, {std::nullopt, false},
    };
    for (const Case& testCase : cases) {
        // The dump keeps the quotes around text, so the number 1 and the text "1" can be told
        // apart in a failure.
        SCOPED_TRACE(testCase.value ? testCase.value->dump() : "none");
        EXPECT_EQ(isTruthyLSUIElement(testCase.value), testCase.expected);
    }
}

TEST(FleetDeskPolicyTest, ChromeRawValues)
{
    EXPECT_EQ(rawValue(FleetChrome::menubar), "menubar");
    EXPECT_EQ(fleetChromeFromRaw("dock"), FleetChrome::dock);
    // Raw names are matched with their exact case.
    EXPECT_EQ(fleetChromeFromRaw("Dock"), std::nullopt);
    EXPECT_EQ(fleetChromeIdentityKey, "chrome");
}
