/*
 * Drives the launch at login switch over a fake login item and checks both its answers and the
 * calls it makes. The switch compares the wanted state with the registered one, calls the item
 * only when they differ, and returns the state it reads back afterwards. Refusals and pending
 * approvals therefore show up as an unchanged state, not as an exception.
 */
#include "LaunchAtLoginKit/LaunchAtLogin.h"

#include "FakeLoginItem.h"

#include <gtest/gtest.h>

#include <vector>

using namespace LaunchAtLoginKit;
using LaunchAtLoginKitTests::FakeLoginItem;

TEST(LaunchAtLoginTest, ChangesOnlyWhatDiffersAndReturnsTheStateReadBack)
{
    struct Case {
        const char* name;
        bool registered;
        bool refuse;
        bool needsApproval;
        bool wanted;
        bool expected;
        int registerCalls;
        int unregisterCalls;
    };
    // In "off refused" the item is on and unregisterItem throws: setEnabled(false) returns true,
    // the state still in force, after one attempt.
    const std::vector<Case> cases = {
        {"on when on", true, false, false, true, true, 0, 0},
        {"off when off", false, false, false, false, false, 0, 0},
        {"on when off", false, false, false, true, true, 1, 0},
        {"off when on", true, false, false, false, false, 0, 1},
        {"on refused", false, true, false, true, false, 1, 0},
        {"off refused", true, true, false, false, true, 0, 1},
        {"on awaiting approval", false, false, true, true, false, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new item per case, because its call counters add up.
        FakeLoginItem item;
        item.registered = c.registered;
        item.refuse = c.refuse;
        item.needsApproval = c.needsApproval;
        LaunchAtLogin launcher(item);
        EXPECT_EQ(launcher.setEnabled(c.wanted), c.expected);
        EXPECT_EQ(launcher.isEnabled(), c.expected);
        EXPECT_EQ(item.registerCalls, c.registerCalls);
        EXPECT_EQ(item.unregisterCalls, c.unregisterCalls);
    }
}

TEST(LaunchAtLoginTest, ToggleTwiceFromOffEndsOff)
{
    FakeLoginItem item;
    LaunchAtLogin launcher(item);
    EXPECT_TRUE(launcher.toggle());
    EXPECT_FALSE(launcher.toggle());
    EXPECT_EQ(item.registerCalls, 1);
    EXPECT_EQ(item.unregisterCalls, 1);
}

TEST(LaunchAtLoginTest, MainAppIsOneSharedSwitch)
{
    EXPECT_EQ(&LaunchAtLogin::mainApp(), &LaunchAtLogin::mainApp());
}
