/*
 * Checks the dashboard's content state, summary line, cards and action calls against a real
 * plug-in registry, and the row breaking of FlowLayout on its own. The dashboard shows nothing
 * from the registry until refreshSummary is called, so a test registers its plug-ins first and
 * refreshes afterwards.
 */
#include "SettingsUIKit/FlowLayout.h"
#include "SettingsUIKit/PluginFleetDashboard.h"

#include "StatePlugin.h"

#include <gtest/gtest.h>

using namespace SettingsUIKit;
using PluginKit::PluginValueMap;
using TestSupport::StatePlugin;

TEST(PluginFleetDashboardTest, ContentFollowsSummaryAndLoading)
{
    PluginKit::PluginRegistry registry;
    PluginFleetDashboard dashboard({"acme", std::nullopt}, registry, {});
    EXPECT_EQ(dashboard.content(), PluginFleetDashboard::Content::empty);
    EXPECT_EQ(dashboard.countLine(), std::nullopt);
    EXPECT_EQ(dashboard.tenantBadge(), "[acme]");

    std::vector<std::pair<bool, PluginFleetDashboard::Content>> seen;
    // Reads the content at the moment loading changes, which catches the short progress state that
    // is gone once refreshSummary returns.
    dashboard.setLoadingObserver([&](bool loading) { seen.emplace_back(loading, dashboard.content()); });
    dashboard.refreshSummary();
    // While the first collection runs there is nothing to show but progress.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], std::make_pair(true, PluginFleetDashboard::Content::progress));
    EXPECT_EQ(dashboard.content(), PluginFleetDashboard::Content::list);  // an empty list, not the empty state
    EXPECT_EQ(dashboard.countLine(), "총 0개 어댑터 중 0개 정상 가동");
    EXPECT_TRUE(dashboard.cards().empty());

    // A plug-in without actions or state still counts as running normally.
    registry.registerPlugin(std::make_shared<StatePlugin>("quiet", std::vector<std::string>{}, PluginValueMap{}));
    seen.clear();
    dashboard.refreshSummary();
    EXPECT_EQ(seen[0], std::make_pair(true, PluginFleetDashboard::Content::list));  // the previous list stays
    EXPECT_EQ(dashboard.countLine(), "총 1개 어댑터 중 1개 정상 가동");
}

TEST(PluginFleetDashboardTest, CardsSortFastStateAndActionsPassNoArguments)
{
    PluginKit::PluginRegistry registry;
    // The keys are given out of order and two differ only in case, so the card has to sort them
    // and keep both.
    registry.registerPlugin(std::make_shared<StatePlugin>(
        "tool", std::vector<std::string>{"run", "stop"},
        PluginValueMap{{"zeta", "last"}, {"Alpha", 1}, {"beta", true}, {"alpha", "<i>x</i>"}}));
    std::vector<std::tuple<std::string, std::string, std::vector<std::string>>> calls;
    PluginFleetDashboard dashboard({"acme", "room-1"}, registry,
                                   [&](const std::string& id, const std::string& action,
                                       const std::vector<std::string>& arguments) { calls.emplace_back(id, action, arguments); });
    dashboard.refreshSummary();
    const auto cards = dashboard.cards();
    ASSERT_EQ(cards.size(), 1u);
    // Numbers and booleans become text, and markup in names and values is passed through
    // unchanged.
    EXPECT_EQ(cards[0], (PluginFleetDashboard::Card{
                            "tool", "<b>tool</b>", "v2.0", true, {"run", "stop"},
                            {{"Alpha", "1"}, {"alpha", "<i>x</i>"}, {"beta", "true"}, {"zeta", "last"}}}));

    dashboard.executeAction("tool", "stop");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], std::make_tuple(std::string("tool"), std::string("stop"), std::vector<std::string>{}));
    // The execution adds one log entry, which clearLogs then removes.
    EXPECT_EQ(dashboard.executionLogs().size(), 1u);
    dashboard.clearLogs();
    EXPECT_TRUE(dashboard.executionLogs().empty());

    PluginFleetDashboard silent({"acme", std::nullopt}, registry, {});
    silent.executeAction("tool", "run");  // no callback: nothing runs, nothing breaks
    EXPECT_EQ(calls.size(), 1u);
}

TEST(PluginFleetDashboardTest, FlowLayoutWrapsWithoutShrinking)
{
    using Size = FlowLayout::Size;
    using Point = FlowLayout::Point;
    // The 4 is the gap both between items in a row and between rows.
    const FlowLayout layout{4};
    const std::vector<Size> items = {{30, 10}, {30, 14}, {50, 12}};
    struct Case {
        std::optional<double> width;
        Size expected;
    };
    // A row is as high as its tallest item, hence 14 for the first two. At 200 all three fit,
    // since 30 + 4 + 30 + 4 + 50 = 118, yet the full offered width is reported. Without a width
    // the reported width is 0.
    const std::vector<Case> cases = {
        {std::nullopt, {0, 10 + 4 + 14 + 4 + 12}},  // no width: every item after the first on its own row
        {64, {64, 14 + 4 + 12}},                    // 30 + 4 + 30 = 64 fits exactly, then 50 does not
        {200, {200, 14}},
        {20, {20, 10 + 4 + 14 + 4 + 12}},           // wider than the width: alone, not shrunk
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.width.value_or(-1));
        EXPECT_EQ(layout.sizeThatFits(testCase.width, items).height, testCase.expected.height);
        EXPECT_EQ(layout.sizeThatFits(testCase.width, items).width, testCase.expected.width);
    }
    // No items means no height and no gap, but the offered width is still taken.
    EXPECT_EQ(layout.sizeThatFits(100, {}), (Size{100, 0}));

    // Positions include the origin of the area: the second item starts at 10 + 30 + 4 = 44, and
    // the next row at 5 + 14 + 4 = 23.
    EXPECT_EQ(layout.placeSubviews({10, 5, 64, 100}, items), (std::vector<Point>{{10, 5}, {44, 5}, {10, 23}}));
    // An item too wide for the area still starts at its left edge, and no empty row comes before
    // the first: the tops are 0, 10 + 4 = 14 and 14 + 14 + 4 = 32.
    EXPECT_EQ(layout.placeSubviews({0, 0, 20, 100}, items), (std::vector<Point>{{0, 0}, {0, 14}, {0, 32}}));
}
