#include "DorvaleViewRules/Fleet.h"
#include "DorvaleViewRules/Updates.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace DorvaleViewRules;
using DorvaleCore::VarnLibraryApp;
using A = Fleet::Action;

namespace {

VarnLibraryApp app(std::string id, std::string name, bool installed, bool versionUpdate, bool sourceStale,
                   std::string summary = {})
{
    VarnLibraryApp result;
    result.id = std::move(id);
    result.displayName = std::move(name);
    result.installed = installed;
    result.installable = true;
    result.versionUpdate = versionUpdate;
    result.sourceStale = sourceStale;
    result.summary = std::move(summary);
    return result;
}

const std::vector<VarnLibraryApp> fleet{
    app("ledger", "Ledger", true, false, false, "Books for Small Shops"),
    app("pager", "Pager", true, false, true),
    app("notes", "Notes", false, true, false),
    app("tally", "Tally Counter", true, true, true),
};

std::vector<std::string> ids(const std::vector<std::size_t>& positions)
{
    std::vector<std::string> result;
    for (const std::size_t i : positions) {
        result.push_back(fleet[i].id);
    }
    return result;
}

}  // namespace

TEST(FleetTest, SearchAndFiltersCombine)
{
    struct Case {
        const char* name;
        Fleet::Filter filter;
        std::vector<std::string> kept;
    };
    const std::vector<Case> cases{
        {"nothing on", {}, {"ledger", "pager", "notes", "tally"}},
        {"spaces only", {" \t "}, {"ledger", "pager", "notes", "tally"}},
        {"trimmed capitals in a name", {"  COUNTER\n"}, {"tally"}},
        {"in an id", {"PAG"}, {"pager"}},
        {"in a summary", {"small"}, {"ledger"}},
        {"installed and stale", {"", true, false, true}, {"pager", "tally"}},
        {"version updates", {"", false, true, false}, {"notes", "tally"}},
        {"all three", {"", true, true, true}, {"tally"}},
        {"nothing passes", {"zzz"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ids(Fleet::filtered(fleet, c.filter)), c.kept);
    }
}

TEST(FleetTest, TheBatchSetKeepsOnlySelectedAppsTheFilterShows)
{
    const std::set<std::string> selected{"tally", "ledger", "gone"};
    EXPECT_EQ(Fleet::batchSet(fleet, {}, selected), (std::vector<std::string>{"ledger", "tally"})) << "list order";
    EXPECT_EQ(Fleet::batchSet(fleet, {"tally"}, selected), (std::vector<std::string>{"tally"}));
    EXPECT_TRUE(Fleet::batchSet(fleet, {"notes"}, selected).empty());
    EXPECT_TRUE(Fleet::batchEnabled(selected, false)) << "hidden selections still enable the buttons";
    EXPECT_FALSE(Fleet::batchEnabled(selected, true));
    EXPECT_FALSE(Fleet::batchEnabled({}, false));
}

TEST(FleetTest, ChipsAndRowActions)
{
    using C = Fleet::Chip;
    EXPECT_EQ(Fleet::chip(fleet[3]), (C{"fleet.chip_version", ChipColor::orange})) << "version update wins";
    EXPECT_EQ(Fleet::chip(fleet[1]), (C{"fleet.chip_source", ChipColor::secondary}));
    EXPECT_EQ(Fleet::chip(fleet[0]), (C{"status.installed", ChipColor::green}));
    VarnLibraryApp bare = app("x", "X", false, false, false);
    EXPECT_EQ(Fleet::chip(bare), std::nullopt);

    EXPECT_EQ(Fleet::rowActions(fleet[0], 0), (std::vector<A>{A::open, A::remove}));
    EXPECT_EQ(Fleet::rowActions(fleet[1], 0), (std::vector<A>{A::open, A::reinstall, A::remove}));
    EXPECT_EQ(Fleet::rowActions(fleet[0], 2), (std::vector<A>{A::open, A::rollback, A::remove}));
    EXPECT_EQ(Fleet::rowActions(fleet[2], 3), (std::vector<A>{A::install}));
    bare.installable = false;
    EXPECT_TRUE(Fleet::rowActions(bare, 0).empty());
    EXPECT_EQ(Fleet::titleKey(A::reinstall), "fleet.reinstall");
    EXPECT_EQ(Fleet::rootLine(std::nullopt), "root —");
    EXPECT_EQ(Fleet::rootLine("/src/mono"), "root /src/mono");
}

TEST(UpdatesTest, PilesCountsButtonsAndIdentifiers)
{
    DorvaleCore::ShipQueuePeek queue;
    queue.failed = 1;
    const auto piles = Updates::piles(3, 0, 0, queue);
    ASSERT_EQ(piles.size(), 4u);
    EXPECT_EQ(piles[0].titleKey, "updates.pile_receive");
    EXPECT_EQ(piles[0].count, 3);
    EXPECT_EQ(piles[0].buttonKey, "updates.update_all");
    EXPECT_FALSE(piles[0].dimmed);
    EXPECT_EQ(piles[1].buttonKey, std::nullopt);
    EXPECT_TRUE(piles[1].dimmed);
    EXPECT_EQ(piles[2].buttonKey, std::nullopt);
    EXPECT_EQ(piles[3].count, 0);
    EXPECT_TRUE(piles[3].dimmed);
    EXPECT_EQ(piles[3].buttonKey, "updates.open_queue") << "a failed job shows the button with nothing pending";
    EXPECT_EQ(Updates::piles(0, 0, 2, {}).at(2).buttonKey, "fleet.open_ordwin");
    EXPECT_EQ(Updates::piles(0, 0, 0, {}).at(3).buttonKey, std::nullopt);

    EXPECT_EQ(Updates::pilesIdentifier(), "updates-piles");
    EXPECT_EQ(Updates::pileIdentifier("받을 업데이트"), "updates-pile-받을 업데이트");

    EXPECT_TRUE(Updates::showsEmptyText(0, 0, false));
    EXPECT_FALSE(Updates::showsEmptyText(0, 0, true));
    EXPECT_FALSE(Updates::showsEmptyText(0, 1, false));

    EXPECT_TRUE(Updates::rescanAfterLogChange("✓ a", "✓ b", true));
    EXPECT_FALSE(Updates::rescanAfterLogChange("✓ a", "✓ a", true)) << "the same line twice is no change";
    EXPECT_FALSE(Updates::rescanAfterLogChange("✓ a", "✓ b", false));

    std::vector<DorvaleCore::SoftwareProductRow> products(3);
    products[0].status = "updateAvailable";
    products[1].status = "UpdateAvailable";
    products[2].status = "updateAvailable";
    EXPECT_EQ(Updates::storeUpdates(products), (std::vector<std::size_t>{0, 2}));
}
