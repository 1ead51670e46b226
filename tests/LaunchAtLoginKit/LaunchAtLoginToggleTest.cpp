/*
 * Checks the toggle that a view shows for launch at login. It takes its first state from the login
 * item, passes changes on through the launcher and tells its change handler what to display. The
 * displayed state follows what the item really reports, whether a change was refused or made
 * elsewhere.
 */
#include "LaunchAtLoginKit/LaunchAtLoginToggle.h"

#include "FakeLoginItem.h"

#include <gtest/gtest.h>

#include <vector>

using namespace LaunchAtLoginKit;
using LaunchAtLoginKitTests::FakeLoginItem;

TEST(LaunchAtLoginToggleTest, StartsFromTheRealStateAndKeepsItsTitle)
{
    FakeLoginItem item;
    item.registered = true;
    LaunchAtLogin launcher(item);
    const LaunchAtLoginToggle toggle("로그인 시 열기", launcher);
    EXPECT_EQ(toggle.title(), "로그인 시 열기");
    EXPECT_TRUE(toggle.isOn());
}

TEST(LaunchAtLoginToggleTest, SnapsBackWhenTheChangeDoesNotTake)
{
    FakeLoginItem item;
    item.refuse = true;
    LaunchAtLogin launcher(item);
    LaunchAtLoginToggle toggle("Open at login", launcher);
    std::vector<bool> shown;
    toggle.setChangeHandler([&shown](bool isOn) { shown.push_back(isOn); });

    // The toggle was off and stays off, yet the handler is called with false, because the view may
    // already have moved to on.
    toggle.setOn(true);
    EXPECT_FALSE(toggle.isOn());
    EXPECT_EQ(shown, std::vector<bool>{false}) << "the view is told to show off again";

    item.refuse = false;
    toggle.setOn(true);
    EXPECT_TRUE(toggle.isOn());
    EXPECT_EQ(shown, (std::vector<bool>{false, true}));
}

TEST(LaunchAtLoginToggleTest, ShowsChangesMadeElsewhereWhenShownAgain)
{
    FakeLoginItem item;
    LaunchAtLogin launcher(item);
    LaunchAtLoginToggle toggle("Open at login", launcher);
    std::vector<bool> shown;
    toggle.setChangeHandler([&shown](bool isOn) { shown.push_back(isOn); });

    toggle.refresh();
    EXPECT_TRUE(shown.empty()) << "nothing changed";

    // Writing the field goes past both launcher and toggle, so the toggle learns of it through
    // refresh(). Of the three refreshes here, two find a difference, hence two entries in shown.
    item.registered = true;  // e.g. switched on in the desktop's settings
    toggle.refresh();
    EXPECT_TRUE(toggle.isOn());
    item.registered = false;
    toggle.refresh();
    EXPECT_FALSE(toggle.isOn());
    EXPECT_EQ(shown, (std::vector<bool>{true, false}));
}
