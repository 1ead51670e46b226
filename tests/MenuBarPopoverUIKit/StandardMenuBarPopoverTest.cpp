/*
 * Checks the popover logic without any user interface: which rows appear for the given options,
 * and what the taps do. The row list is derived from the texts and actions that are present, while
 * taps call the supplied actions or, for quit, fall back to the terminate callback.
 */
#include "MenuBarPopoverUIKit/StandardMenuBarPopover.h"

#include <gtest/gtest.h>

using namespace MenuBarPopoverUIKit;
using Row = StandardMenuBarPopover::Row;

TEST(StandardMenuBarPopoverTest, RowsLeaveOutEmptyTextsAndAbsentActions)
{
    const auto noop = [] {};
    struct Case {
        const char* name;
        StandardMenuBarPopover::Options options;
        std::vector<Row> expected;
    };
    // The three actions at the end of the options are refresh, settings and quit, in that order.
    // The first divider belongs to refresh and settings and disappears when both are absent;
    // content, the last divider and quit stay even with nothing given.
    const std::vector<Case> cases = {
        {"everything", {"T", "S", "E", 300, "R", "G", "Q", noop, noop, noop},
         {Row::title, Row::subtitle, Row::content, Row::errorMessage, Row::divider, Row::refreshButton,
          Row::settingsButton, Row::divider, Row::quitButton}},
        {"empty texts count as absent", {"", "", "", 300, "R", "G", "Q", {}, {}, {}},
         {Row::content, Row::divider, Row::quitButton}},
        {"settings only", {std::nullopt, "S", std::nullopt, 300, "R", "G", "Q", {}, noop, {}},
         {Row::subtitle, Row::content, Row::divider, Row::settingsButton, Row::divider, Row::quitButton}},
        {"refresh only", {"T", std::nullopt, "E", 300, "R", "G", "Q", noop, {}, {}},
         {Row::title, Row::content, Row::errorMessage, Row::divider, Row::refreshButton, Row::divider, Row::quitButton}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(StandardMenuBarPopover(testCase.options, {}).rows(), testCase.expected);
    }
}

TEST(StandardMenuBarPopoverTest, QuitTerminatesOnlyWithoutItsOwnActionAndEachRefreshTapRuns)
{
    int terminated = 0;
    int quits = 0;
    int refreshes = 0;
    // The actions count through references to the local variables, so each tap shows up in the
    // counters at once.
    StandardMenuBarPopover::Options options{"T", {}, {}, 300, "R", "G", "Q", [&] { ++refreshes; }, {}, {}};
    const StandardMenuBarPopover withoutQuit(options, [&] { ++terminated; });
    withoutQuit.tapQuit();
    withoutQuit.tapRefresh();
    withoutQuit.tapRefresh();
    withoutQuit.tapSettings();  // not given: nothing
    EXPECT_EQ(terminated, 1);
    EXPECT_EQ(refreshes, 2);

    // With a quit action of its own the popover must not terminate as well, so the terminate count
    // stays at 1 from the first popover.
    options.onQuit = [&] { ++quits; };
    StandardMenuBarPopover(options, [&] { ++terminated; }).tapQuit();
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(terminated, 1);

    EXPECT_EQ(popoverHostStatus(false), PopoverHostStatus::noSystemTray);
    EXPECT_EQ(popoverHostStatus(true), PopoverHostStatus::shown);
}
