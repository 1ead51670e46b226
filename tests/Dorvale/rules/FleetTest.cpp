/*
 * Checks the rules behind the fleet list and the updates page: which apps pass the filters, which
 * of them a batch takes, the chip and actions of a row, the texts, and the piles of pending work.
 * The fleet tests share one fixed list of four apps, whose order the expected results rely on. The
 * rules under test are called directly with plain values, without a window, and most tests run a
 * table of named cases through them.
 */
#include "DorvaleViewRules/Fleet.h"
#include "DorvaleViewRules/Updates.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace DorvaleViewRules;
using DorvaleCore::VarnLibraryApp;
using A = Fleet::Action;

namespace {

// Installable is set to true here, so a test that needs the other value changes it on the result.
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

// The flags are installed, version update, stale source. Their mix gives the filters different
// answers: ledger is only installed, pager is also stale, notes has an update but is not
// installed, and tally has all three. Changing a flag or the order changes the expected lists
// below.
const std::vector<VarnLibraryApp> fleet{
    app("ledger", "Ledger", true, false, false, "Books for Small Shops"),
    app("pager", "Pager", true, false, true),
    app("notes", "Notes", false, true, false),
    app("tally", "Tally Counter", true, true, true),
};

// Turns positions into ids so that a failure reads as names. The positions index the shared list,
// so only results computed over that list may be passed in.
std::vector<std::string> ids(const std::vector<std::size_t>& positions)
{
    std::vector<std::string> result;
    for (const std::size_t i : positions) {
        result.push_back(fleet[i].id);
    }
    return result;
}

}  // namespace

// The search and each switched-on filter must all pass. The search is trimmed, ignores case and
// looks in the id, the name and the summary.
TEST(FleetTest, SearchAndFiltersCombine)
{
    // The filter's fields with the search as a plain text: g++ 12 at -O2 warns of an
    // uninitialized string (-Wmaybe-uninitialized) in a table of cases that holds one.
    struct FilterFields {
        const char* search = "";
        bool installedOnly = false;
        bool versionUpdatesOnly = false;
        bool sourceStaleOnly = false;
    };
    struct Case {
        const char* name;
        FilterFields filter;
        std::vector<std::string> kept;
    };
    // For "installed and stale", ledger drops out as not stale and notes as not installed, which
    // leaves pager and tally. A search of blanks is trimmed to nothing and keeps all four.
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
        // The text becomes the filter's own search value only here, one case at a time.
        const Fleet::Filter filter{c.filter.search, c.filter.installedOnly, c.filter.versionUpdatesOnly,
                                   c.filter.sourceStaleOnly};
        EXPECT_EQ(ids(Fleet::filtered(fleet, filter)), c.kept);
    }
}

// The batch is what the selection and the filtered list have in common, in list order. With tally
// and ledger selected, a search for "tally" leaves only tally; an id that is no longer in the list
// is dropped without an error.
TEST(FleetTest, TheBatchSetKeepsOnlySelectedAppsTheFilterShows)
{
    struct Case {
        const char* name;
        Fleet::Filter filter;
        std::set<std::string> selected;
        std::vector<std::string> batch;
    };
    const std::vector<Case> cases{
        {"all shown, in list order", {}, {"tally", "ledger"}, {"ledger", "tally"}},
        {"the search hides one of two", {"tally"}, {"tally", "ledger"}, {"tally"}},
        {"a filter hides one of two", {"", true, false, true}, {"pager", "ledger"}, {"pager"}},
        {"every selected app hidden", {"notes"}, {"tally", "ledger"}, {}},
        {"an id no longer listed", {}, {"gone", "notes"}, {"notes"}},
        {"nothing selected", {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // When the filter hides the whole selection this is empty, yet the buttons checked next
        // stay enabled.
        EXPECT_EQ(Fleet::batchSet(fleet, c.filter, c.selected), c.batch);
        // Hidden selections still count: the buttons follow the selection, not the batch.
        EXPECT_EQ(Fleet::batchEnabled(c.selected, false), !c.selected.empty());
        EXPECT_FALSE(Fleet::batchEnabled(c.selected, true)) << "never while busy";
    }
}

// One chip is chosen by rank: version update, then stale source, then installed, else none.
// Actions keep a fixed order, and a row that is not installed offers at most the install.
TEST(FleetTest, EachRowHasAtMostOneChipAndOffersItsActions)
{
    using C = Fleet::Chip;
    struct Case {
        const char* name;
        bool installed;
        bool installable;
        bool versionUpdate;
        bool sourceStale;
        // The number of earlier copies; an installed app offers a rollback when it is above 0.
        std::size_t candidates;
        std::optional<C> chip;
        std::vector<A> actions;
    };
    const C version{"fleet.chip_version", ChipColor::orange};
    const C source{"fleet.chip_source", ChipColor::secondary};
    const C installed{"status.installed", ChipColor::green};
    // The stale source case has 1 candidate, so it gets open, reinstall, rollback and remove.
    // Reinstall needs an installed app with a version update or stale source and does not ask for
    // installable, as the "both" case shows. Three candidates bring no rollback to an app that is
    // not installed.
    const std::vector<Case> cases{
        {"installed, current, no earlier copy", true, true, false, false, 0, installed, {A::open, A::remove}},
        {"installed with earlier copies", true, true, false, false, 2, installed, {A::open, A::rollback, A::remove}},
        {"version update", true, true, true, false, 0, version, {A::open, A::reinstall, A::remove}},
        {"stale source", true, true, false, true, 1, source, {A::open, A::reinstall, A::rollback, A::remove}},
        {"both: the version chip only", true, false, true, true, 0, version, {A::open, A::reinstall, A::remove}},
        {"not installed: install, never rollback", false, true, true, true, 3, version, {A::install}},
        {"neither installed nor installable", false, false, false, false, 0, std::nullopt, {}},
        {"stale but not installed nor installable", false, false, false, true, 0, source, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VarnLibraryApp row = app("x", "X", c.installed, c.versionUpdate, c.sourceStale);
        // Overrides the true that app() sets; without this the two cases that are neither
        // installed nor installable would offer an install.
        row.installable = c.installable;
        EXPECT_EQ(Fleet::chip(row), c.chip);
        EXPECT_EQ(Fleet::rowActions(row, c.candidates), c.actions);
    }
}

TEST(FleetTest, ActionTitlesLabelsAndTheRowsAndHeaderTexts)
{
    struct Case {
        A action;
        std::string_view title;
        // A missing value means the action has no separate accessibility text; only open and
        // reinstall have one that names the app.
        std::optional<std::string_view> label;
    };
    for (const Case& c : std::vector<Case>{{A::open, "action.open", "common.open_named"},
                                          {A::reinstall, "fleet.reinstall", "fleet.reinstall_named"},
                                          {A::rollback, "action.rollback", std::nullopt},
                                          {A::remove, "action.delete", std::nullopt},
                                          {A::install, "action.install", std::nullopt}}) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(Fleet::titleKey(c.action), c.title);
        EXPECT_EQ(Fleet::accessibilityKey(c.action), c.label);
    }
    // An unknown root shows a dash in place of the path, so the line is never left without a
    // value.
    EXPECT_EQ(Fleet::rootLine(std::nullopt), "root —");
    EXPECT_EQ(Fleet::rootLine("/src/mono"), "root /src/mono");
    // The caption joins the source and the bundle path; the version is given but does not appear.
    EXPECT_EQ(Fleet::candidateCaption({.version = "1.0", .bundlePath = "/A/Ledger.app.bak", .source = "sibling"}),
              "sibling · /A/Ledger.app.bak");
    EXPECT_EQ(Fleet::handOffTool, "ordwin");
}

TEST(FleetTest, TheHandOffLineNamesTheBuildToolInTheWindowsTexts)
{
    // The key is taken from the delegate that owns it, so the test follows if the key is renamed.
    const std::string key(DorvaleCore::FleetFreshnessDelegate::staleOnlyHandoffKey);
    struct Case {
        const char* name;
        std::map<std::string, std::string> texts;
        std::string line;
    };
    // Both slot forms receive the tool's name, "ordwin", wherever the sentence puts it.
    const std::vector<Case> cases{
        {"a plain slot", {{key, "Stale apps go to %@."}}, "Stale apps go to ordwin."},
        {"a numbered slot", {{key, "%1$@ 가 맡습니다"}}, "ordwin 가 맡습니다"},
        {"no text: the key", {}, key},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Answers the wanted key itself when no text is found, and having no slot it comes through
        // handOffLine unchanged.
        const auto lookUp = [&](const std::string& wanted) {
            const auto found = c.texts.find(wanted);
            return found == c.texts.end() ? wanted : found->second;
        };
        EXPECT_EQ(Fleet::handOffLine(lookUp), c.line);
    }
}

TEST(FleetTest, TheBodyWaitsForALibraryAndHidesTheToolbarWithoutApps)
{
    // A default status has no apps, which is a different answer from a null one: null means still
    // loading, no apps means empty.
    DorvaleCore::VarnLibraryStatus library;
    EXPECT_EQ(Fleet::body(nullptr), Fleet::Body::loading);
    EXPECT_EQ(Fleet::body(&library), Fleet::Body::empty);
    library.apps = fleet;
    EXPECT_EQ(Fleet::body(&library), Fleet::Body::list);
    // Filters that hide every app leave the list (empty), not the placeholder.
    EXPECT_TRUE(Fleet::filtered(library.apps, {"zzz"}).empty());
    // The body is given only the library and not the filter, so a search without hits cannot turn
    // the list into the placeholder.
    EXPECT_EQ(Fleet::body(&library), Fleet::Body::list);
}

// The first three arguments are the counts of the first three piles; the fourth pile takes its
// count from the queue.
TEST(UpdatesTest, PilesCountsButtonsAndIdentifiers)
{
    DorvaleCore::ShipQueuePeek queue;
    // Only a failed job is set, to show that it brings the button without adding to the pile's
    // count.
    queue.failed = 1;
    const auto piles = Updates::piles(3, 0, 0, queue);
    // Asserted because the lines below index up to 3 and must not run on a shorter list.
    ASSERT_EQ(piles.size(), 4u);
    EXPECT_EQ(piles[0].titleKey, "updates.pile_receive");
    EXPECT_EQ(piles[0].count, 3);
    EXPECT_EQ(piles[0].buttonKey, "updates.update_all");
    EXPECT_FALSE(piles[0].dimmed);
    EXPECT_EQ(piles[1].buttonKey, std::nullopt);
    // A count of 0 dims the pile and takes its button away, as the second pile shows next to the
    // first with its 3.
    EXPECT_TRUE(piles[1].dimmed);
    EXPECT_EQ(piles[2].buttonKey, std::nullopt);
    EXPECT_EQ(piles[3].count, 0);
    EXPECT_TRUE(piles[3].dimmed);
    EXPECT_EQ(piles[3].buttonKey, "updates.open_queue") << "a failed job shows the button with nothing pending";
    // The third pile gains its button once its count is above 0, here 2, against none for the 0
    // above.
    EXPECT_EQ(Updates::piles(0, 0, 2, {}).at(2).buttonKey, "fleet.open_ordwin");
    // With neither pending nor failed jobs the queue button is gone.
    EXPECT_EQ(Updates::piles(0, 0, 0, {}).at(3).buttonKey, std::nullopt);

    EXPECT_EQ(Updates::pilesIdentifier(), "updates-piles");
    // The title is appended exactly as passed in, spaces and Korean letters included, so the
    // identifier varies with the title's language.
    EXPECT_EQ(Updates::pileIdentifier("받을 업데이트"), "updates-pile-받을 업데이트");

    // The empty text needs both counts at 0 and the flag false; changing the flag or the second
    // count is enough to hide it.
    EXPECT_TRUE(Updates::showsEmptyText(0, 0, false));
    EXPECT_FALSE(Updates::showsEmptyText(0, 0, true));
    EXPECT_FALSE(Updates::showsEmptyText(0, 1, false));

    // A rescan needs both a changed log line and a true flag.
    EXPECT_TRUE(Updates::rescanAfterLogChange("✓ a", "✓ b", true));
    EXPECT_FALSE(Updates::rescanAfterLogChange("✓ a", "✓ a", true)) << "the same line twice is no change";
    EXPECT_FALSE(Updates::rescanAfterLogChange("✓ a", "✓ b", false));

    std::vector<DorvaleCore::SoftwareProductRow> products(3);
    products[0].status = "updateAvailable";
    products[1].status = "UpdateAvailable";
    products[2].status = "updateAvailable";
    // The answer holds positions, not rows, and the status is matched with its exact case:
    // "UpdateAvailable" at position 1 is left out, so 0 and 2 remain.
    EXPECT_EQ(Updates::storeUpdates(products), (std::vector<std::size_t>{0, 2}));
}
