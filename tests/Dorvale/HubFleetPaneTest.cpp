// The fleet pane and the rollback sheet of the hub window over the real model and
// facade: a monorepo of four apps and their installed bundles in the temporary home,
// the fake build tool in ~/.local/bin.

#include "ActionsFixture.h"
#include "FleetFixture.h"
#include "HubFixture.h"
#include "QmlHarness.h"

#include "LocalizedKeys.h"

#include "Dorvale/DorvaleApp.h"

#include "PlatformKit/FileSystem.h"

#include <gtest/gtest.h>

#include <QQuickItem>

#include <algorithm>
#include <functional>
#include <utility>
#include <map>
#include <string>
#include <vector>

using namespace Dorvale;
using namespace DorvaleTest;

namespace {

// Gives each of four apps its own state: Pendrel has a newer source version, Tally an older build,
// Ledger is current and Quill is not installed. The expected rows, chips and counts in the tests
// follow from these states, so a change to one app's files changes several tests.
class HubFleetPaneTest : public ActionsFixture {
protected:
    // Writes all sources and bundles before a test builds its DorvaleApp, so the first refresh
    // already finds them.
    HubFleetPaneTest()
    {
        // HubFixture's constructor has run by now and passed no value for this variable, so the
        // order of construction makes this setting the one that holds.
        m_home.setEnv("VARN_DEV", "1");
        // Pendrel: source 2.0 over an installed 1.0, with two earlier copies of 1.0.
        FleetFixture::writeApp(m_root, "pendrel-tarko",
                               {{"CFBundleDisplayName", "Pendrel"},
                                {"CFBundleShortVersionString", "2.0"},
                                {"CFBundleIdentifier", "net.kelvane.pendrel"}});
        // The line below the heading is what the row shows as its summary, "Shop books for small
        // teams".
        TestSupport::writeTestFile(m_root + "/apps/pendrel-tarko/README.md", "# Pendrel\nShop books for small teams\n");
        m_pendrel = FleetFixture::writeBundle(
            m_applications, "Pendrel",
            {{"CFBundleShortVersionString", "1.0"}, {"CFBundleIdentifier", "net.kelvane.pendrel"}});
        // The marker tells which copy sits at the installed path: "installed" here, "sibling" or
        // "cache" in the earlier copies. A rollback is checked by reading it again.
        TestSupport::writeTestFile(m_pendrel + "/Contents/marker", "installed");
        // Quill: not installed.
        FleetFixture::writeApp(m_root, "quill-tarko",
                               {{"CFBundleDisplayName", "Quill"}, {"CFBundleShortVersionString", "1.0"}});
        // The word appears in neither the name nor the id, so a search for "markdown" can find
        // Quill only through its summary.
        TestSupport::writeTestFile(m_root + "/apps/quill-tarko/README.md", "Notes with MARKDOWN\n");
        // Tally: installed from a build older than its sources.
        FleetFixture::writeApp(m_root, "tally-tarko",
                               {{"CFBundleDisplayName", "Tally"}, {"CFBundleShortVersionString", "1.0"}});
        // Both versions are 1.0, so the version filter passes Tally over; the build number is what
        // leads to the "Source changed" chip.
        FleetFixture::writeBundle(m_applications, "Tally",
                                  {{"CFBundleShortVersionString", "1.0"}, {"CFBundleVersion", "1000000000"}});
        // Ledger: installed and current.
        FleetFixture::writeApp(m_root, "ledger-tarko",
                               {{"CFBundleDisplayName", "Ledger"}, {"CFBundleShortVersionString", "1.0"}});
        m_ledger = FleetFixture::writeBundle(m_applications, "Ledger", {{"CFBundleShortVersionString", "1.0"}});

        // Answers are scripted for the two apps that the tests install, Quill and Pendrel. A test
        // that installs another app needs its own line here.
        scriptTool("install quill-tarko release", "built quill\n");
        scriptTool("install pendrel-tarko release", "built pendrel\n");
        keepToken("tok");
        serveCatalogue(0);
    }

    /// Two earlier copies of Pendrel 1.0: a sibling and a cached one.
    void writeRollbackCopies()
    {
        // Both copies carry version 1.0, so just the path and the marker tell them apart. Call
        // this before the app is built, so that the look-up of candidates finds them.
        for (const auto& [path, marker] : {std::pair{m_sibling, "sibling"}, std::pair{m_cached, "cache"}}) {
            TestSupport::writeTestFile(path + "/Contents/Info.plist",
                                       FleetFixture::plist({{"CFBundleShortVersionString", "1.0"}}));
            TestSupport::writeTestFile(path + "/Contents/marker", marker);
        }
    }

    /// A window on the fleet section in the language, after the refresh and the look-up
    /// of the rollback candidates; without the root, no monorepo is known.
    QQuickWindow* openFleet(DorvaleApp& app, const char* language = "en", bool withRoot = true)
    {
        // Language, developer tools and root are set before the window opens, so its first refresh
        // already works with them.
        AppModel& model = app.model();
        EXPECT_TRUE(model.setLanguage(language));
        model.setShowDeveloperTools(true);
        if (withRoot) {
            model.service().setMonorepoRoot(m_root);
        }
        QQuickWindow* window = HubFixture::openWindow(app);
        if (window == nullptr) {
            return nullptr;
        }
        ActionsFixture::settle(model);
        // The click helper asserts that the item exists and is enabled, so a missing sidebar entry
        // is reported here and not as an empty list later.
        HubFixture::click(HubFixture::item(*window, "sidebar-fleet"));
        QmlHarness::settle();
        return window;
    }

    /// The ids of the rows the list shows, top to bottom.
    static std::vector<std::string> shownRows(QQuickWindow& window)
    {
        // Rows are paired with their y position because the order of child items need not be the
        // order on screen.
        std::vector<std::pair<qreal, std::string>> rows;
        std::function<void(QQuickItem&)> walk = [&](QQuickItem& item) {
            const QString name = item.objectName();
            if (name.startsWith("fleetRow-") && item.isVisible()) {
                // The prefix "fleetRow-" has 9 characters, so "fleetRow-quill-tarko" yields
                // "quill-tarko". The y value is relative to the parent item, which orders the rows
                // correctly as long as they share one parent.
                rows.emplace_back(item.y(), name.mid(9).toStdString());
            }
            for (QQuickItem* child : item.childItems()) {
                walk(*child);
            }
        };
        // When the list is not visible, item records the failure and the function returns no rows.
        if (QQuickItem* list = HubFixture::item(window, "fleetList")) {
            walk(*list);
        }
        // Pairs compare by y first and by id only when two rows have the same y.
        std::sort(rows.begin(), rows.end());
        std::vector<std::string> ids;
        for (const auto& row : rows) {
            ids.push_back(row.second);
        }
        return ids;
    }

    // Flips a check box as a user would; a second call with the same name restores it, which the
    // tests use to clear filters.
    static void toggle(QQuickWindow& window, const QString& name)
    {
        QQuickItem* box = HubFixture::item(window, name);
        ASSERT_NE(box, nullptr);
        // Calling toggle changes the checked state but doesn't emit toggled, which Qt Quick
        // Controls keeps for user input. The signal is therefore emitted by hand, or handlers
        // listening to it would not run.
        QMetaObject::invokeMethod(box, "toggle");
        QMetaObject::invokeMethod(box, "toggled");
        QmlHarness::settle();
    }

    static void search(QQuickWindow& window, const QString& text)
    {
        QQuickItem* field = HubFixture::item(window, "fleetSearchField");
        ASSERT_NE(field, nullptr);
        field->setProperty("text", text);
        // Setting the text from code doesn't emit textEdited, which is meant for typing, so it is
        // emitted here to reach the search handler.
        QMetaObject::invokeMethod(field, "textEdited");
        QmlHarness::settle();
    }

    /// Whether the window's popup (a dialog or a sheet) of that name is open.
    static bool presented(QQuickWindow& window, const char* name)
    {
        // A popup is not a QQuickItem, so it is looked up as an object and the item helpers can't
        // be used for it.
        QObject* popup = QmlHarness::find(window, name);
        return popup != nullptr && popup->property("visible").toBool();
    }

    // Looks at the first match whether or not it is visible, and gives false when there is none.
    // isEnabled takes the ancestors into account, so a disabled container disables its buttons
    // here as well.
    static bool enabled(QQuickWindow& window, const QString& name)
    {
        const QList<QQuickItem*> found = HubFixture::items(window, name);
        return !found.isEmpty() && found.front()->isEnabled();
    }

    // Fails the test when no visible item has the name; the empty string then lets the remaining
    // checks run without a null access.
    static QString shownText(QQuickWindow& window, const QString& name)
    {
        QQuickItem* found = HubFixture::item(window, name);
        return found == nullptr ? QString() : found->property("text").toString();
    }

    /// The row's action buttons that are shown, by name.
    static std::vector<std::string> offered(QQuickWindow& window, const std::string& id)
    {
        std::vector<std::string> names;
        // The result keeps the order of this array, not the order on screen, so expected lists
        // must name the actions in the same order.
        for (const char* action : {"open", "reinstall", "rollback", "delete", "install"}) {
            if (HubFixture::shows(window, QString("fleet-%1-%2").arg(action, QString::fromStdString(id)))) {
                names.emplace_back(action);
            }
        }
        return names;
    }

    // The base classes are built before these members, so m_home is ready for the initialisers
    // below.
    std::string m_root = m_home.file("mono");
    std::string m_applications = m_home.file("Applications");
    // Filled by the constructor with the path that writeBundle returns; the tests append
    // "/Contents/..." to it.
    std::string m_pendrel;
    std::string m_ledger;
    // Built from m_applications, which therefore has to stay declared above it.
    std::string m_sibling = m_applications + "/Pendrel.app.bak";
    std::string m_cached = m_home.file("Library/Caches/net.kelvane.pendrel/1.0/Pendrel.app");
};

}  // namespace

// Runs each search and filter case against one open window, then leaves the section and returns to
// see which settings are kept.
TEST_F(HubFleetPaneTest, SearchAndFiltersNarrowTheListAndOnlyTheWindowsOwnSurviveAVisit)
{
    DorvaleApp app(setup());
    QQuickWindow* window = openFleet(app);
    ASSERT_NE(window, nullptr);
    // The rows come out by name, while the constructor writes Pendrel first and Ledger last, so
    // the order can't come from creation.
    EXPECT_EQ(shownRows(*window), (std::vector<std::string>{"ledger-tarko", "pendrel-tarko", "quill-tarko", "tally-tarko"}));

    struct Case {
        const char* name;
        QString search;
        std::vector<const char*> filters;  // checkboxes ticked on top of the search
        std::vector<std::string> rows;
    };
    // The search text is trimmed, ignores case, and looks at name, id and summary: "LLY-TAR"
    // occurs in the id tally-tarko but not in the name Tally. Filters and search must all match:
    // Ledger is found by its name, but it has no version update, so that case ends with no rows.
    const std::vector<Case> cases{
        {"spaces only", "   ", {}, {"ledger-tarko", "pendrel-tarko", "quill-tarko", "tally-tarko"}},
        {"trimmed capitals of a name", "  PEND\n", {}, {"pendrel-tarko"}},
        {"part of an id", "LLY-TAR", {}, {"tally-tarko"}},
        {"a summary in another case", "markdown", {}, {"quill-tarko"}},
        {"installed", "", {"fleetFilterInstalled"}, {"ledger-tarko", "pendrel-tarko", "tally-tarko"}},
        {"installed and stale source", "", {"fleetFilterInstalled", "fleetFilterSource"}, {"tally-tarko"}},
        {"version updates", "", {"fleetFilterVersion"}, {"pendrel-tarko"}},
        {"version updates and a search", "ledger", {"fleetFilterVersion"}, {}},
        {"nothing matches", "zzz", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        search(*window, c.search);
        for (const char* box : c.filters) {
            toggle(*window, box);
        }
        EXPECT_EQ(shownRows(*window), c.rows);
        // The toolbar stays over an empty list; the placeholder is for an empty monorepo.
        EXPECT_TRUE(HubFixture::shows(*window, "fleetToolbarFilters"));
        EXPECT_TRUE(HubFixture::shows(*window, "fleetToolbarActions"));
        EXPECT_FALSE(HubFixture::shows(*window, "fleetEmpty"));
        // Clears the filters for the next case. The search text needs no reset, because each case
        // sets its own.
        for (const char* box : c.filters) {
            toggle(*window, box);
        }
    }

    // Leaving the section keeps the window's search, installed filter and ticks, not the
    // pane's own filters.
    search(*window, "a");
    // The letter "a" occurs in every id through "tarko", so the search keeps all four apps. The
    // installed filter then drops Quill, and the version filter leaves Pendrel.
    toggle(*window, "fleetFilterInstalled");
    toggle(*window, "fleetFilterVersion");
    toggle(*window, "fleetSelect-pendrel-tarko");
    EXPECT_EQ(shownRows(*window), (std::vector<std::string>{"pendrel-tarko"}));
    HubFixture::click(HubFixture::item(*window, "sidebar-apps"));
    HubFixture::click(HubFixture::item(*window, "sidebar-fleet"));
    QmlHarness::settle();
    EXPECT_EQ(shownText(*window, "fleetSearchField"), "a");
    EXPECT_TRUE(HubFixture::item(*window, "fleetFilterInstalled")->property("checked").toBool());
    EXPECT_FALSE(HubFixture::item(*window, "fleetFilterVersion")->property("checked").toBool());
    EXPECT_FALSE(HubFixture::item(*window, "fleetFilterSource")->property("checked").toBool());
    EXPECT_TRUE(HubFixture::item(*window, "fleetSelect-pendrel-tarko")->property("checked").toBool());
    // The ticks are kept in a property of the window, so they outlast a change of section.
    EXPECT_EQ(window->property("selectedFleetIDs").toStringList(), QStringList{"pendrel-tarko"});
    // With the version filter gone, the kept search and installed filter bring Ledger and Tally
    // back beside Pendrel.
    EXPECT_EQ(shownRows(*window), (std::vector<std::string>{"ledger-tarko", "pendrel-tarko", "tally-tarko"}));
}

// Checks that a batch works on the ticked apps that are also shown, and that hidden ticks stay
// selected without being acted on.
TEST_F(HubFleetPaneTest, TheBatchPassesOnlyTheSelectedAppsTheFilterShows)
{
    DorvaleApp app(setup());
    AppModel& model = app.model();
    QQuickWindow* window = openFleet(app);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(shownText(*window, "fleetSelectedCount"), "0 selected");
    EXPECT_FALSE(enabled(*window, "fleetInstallSelected"));
    EXPECT_FALSE(enabled(*window, "fleetDeleteSelected"));

    // Quill is ticked before Pendrel on purpose for the second case: its runs name Pendrel first,
    // so the batch follows the list and not the order of ticking.
    toggle(*window, "fleetSelect-quill-tarko");
    toggle(*window, "fleetSelect-pendrel-tarko");
    toggle(*window, "fleetSelect-ledger-tarko");
    toggle(*window, "fleetSelect-ledger-tarko");  // cleared again
    EXPECT_EQ(shownText(*window, "fleetSelectedCount"), "2 selected");

    struct Case {
        const char* name;
        QString search;
        QString busyText;
        std::vector<std::string> runs;  // the build tool's runs this batch added
    };
    // With Quill and Pendrel ticked, "quill" leaves one app for the batch and an empty search
    // leaves both. When "zzz" hides both, the batch still starts and reports 0 apps, but the build
    // tool is not run.
    const std::vector<Case> cases{
        {"the search hides one of two", "quill", "Installing 1 apps…", {"install quill-tarko release"}},
        {"both shown, in list order", "", "Installing 2 apps…",
         {"install pendrel-tarko release", "install quill-tarko release"}},
        {"every selected app hidden", "zzz", "Installing 0 apps…", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        search(*window, c.search);
        // Hidden ticks still count and still enable the buttons.
        EXPECT_EQ(shownText(*window, "fleetSelectedCount"), "2 selected");
        ASSERT_TRUE(enabled(*window, "fleetInstallSelected"));
        // The recorded runs add up over the cases, so each case compares only what came after this
        // count. The first case adds one run; the second therefore starts comparing at index 1.
        const std::size_t before = buildToolRuns().size();
        HubFixture::click(HubFixture::item(*window, "fleetInstallSelected"));
        // Read straight after the click, before events are processed, because the message belongs
        // to the running batch.
        EXPECT_EQ(model.busyMessage(), c.busyText);
        ASSERT_TRUE(QmlHarness::waitFor([&] { return !model.isBusy(); }, 30000));
        ActionsFixture::settle(model);
        const std::vector<std::string> runs = buildToolRuns();
        EXPECT_EQ(std::vector<std::string>(runs.begin() + static_cast<std::ptrdiff_t>(before), runs.end()), c.runs);
        EXPECT_EQ(shownText(*window, "fleetSelectedCount"), "2 selected") << "a batch keeps the selection";
    }

    // Deleting the selection needs no confirmation.
    search(*window, "ledger");
    // Three apps are ticked now, but the search shows only Ledger, so the message speaks of 1 app
    // and the other two are left alone.
    toggle(*window, "fleetSelect-ledger-tarko");
    HubFixture::click(HubFixture::item(*window, "fleetDeleteSelected"));
    EXPECT_EQ(model.busyMessage(), "Moving 1 apps to the Trash…");
    // Gives a dialog the chance to appear, so that its absence on the next line means something.
    QmlHarness::settle();
    EXPECT_FALSE(presented(*window, "deleteFleetDialog"));
    ASSERT_TRUE(QmlHarness::waitFor([&] { return !model.isBusy(); }, 30000));
    ActionsFixture::settle(model);
    EXPECT_FALSE(PlatformKit::fileExists(m_ledger + "/Contents/Info.plist"));
    // The count ok=1 covers Ledger alone; the hidden ticks count neither as done nor as failed.
    EXPECT_EQ(model.lastActionLog(), "✓ fleet batch-uninstall ok=1 fail=0");
}

// Checks chip, tint and buttons of each app, then the layout, the texts in two languages, and
// deletion from a row.
TEST_F(HubFleetPaneTest, ChipsAndRowActionsFollowEachAppsState)
{
    // Without these copies Pendrel would have no earlier version, and its row would lack the
    // rollback button expected below.
    writeRollbackCopies();
    DorvaleApp app(setup());
    QQuickWindow* window = openFleet(app);
    ASSERT_NE(window, nullptr);

    struct Case {
        std::string id;
        const char* chip;  // null: no chip
        const char* tint;
        std::vector<std::string> actions;
    };
    // The actions follow from the state: Pendrel (2.0 over 1.0) and Tally (older build) can be
    // reinstalled, Ledger is current and so offers no reinstall, and Quill has nothing to open or
    // delete. Each action list is in the order used by offered.
    const std::vector<Case> cases{
        {"pendrel-tarko", "New version", "orange", {"open", "reinstall", "rollback", "delete"}},
        {"tally-tarko", "Source changed", "secondary", {"open", "reinstall", "delete"}},
        {"ledger-tarko", "Installed", "green", {"open", "delete"}},
        {"quill-tarko", nullptr, nullptr, {"install"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const QString id = QString::fromStdString(c.id);
        EXPECT_EQ(offered(*window, c.id), c.actions);
        EXPECT_FALSE(HubFixture::shows(*window, "fleetCannotInstall-" + id));
        EXPECT_TRUE(HubFixture::shows(*window, "monorepo-icon-" + id)) << "each row shows its app's own icon";
        // Compares two booleans, so a chip that should be absent is checked by the same line as
        // one that should be there.
        EXPECT_EQ(HubFixture::shows(*window, "fleetChip-" + id), c.chip != nullptr);
        if (c.chip != nullptr) {
            QQuickItem* chip = HubFixture::item(*window, "fleetChip-" + id);
            EXPECT_EQ(chip->property("text").toString(), c.chip);
            EXPECT_EQ(chip->property("tint").toString(), c.tint);
        }
    }
    // In the window's opening width the four buttons leave the name and its chip whole.
    ASSERT_EQ(window->width(), 860);
    QQuickItem* name = HubFixture::item(*window, "fleetName-pendrel-tarko");
    QQuickItem* nameChip = HubFixture::item(*window, "fleetChip-pendrel-tarko");
    // Climbs two levels from the chip to the column that holds it. This depends on how the row is
    // nested, so a new wrapper around the chip changes the number of steps.
    QQuickItem* nameColumn = nameChip->parentItem()->parentItem();
    EXPECT_FALSE(name->property("truncated").toBool());
    // Maps the chip's right edge into the column's coordinates; a value above the column's width
    // would mean that the chip sticks out.
    EXPECT_LE(nameChip->mapToItem(nameColumn, QPointF(nameChip->width(), 0)).x(), nameColumn->width());
    // Open and reinstall name their app for assistive technology.
    EXPECT_EQ(HubFixture::item(*window, "fleet-open-pendrel-tarko")->property("accessibleLabel"), "Open Pendrel");
    EXPECT_EQ(HubFixture::item(*window, "fleet-reinstall-tally-tarko")->property("accessibleLabel"), "Reinstall Tally");
    EXPECT_EQ(HubFixture::item(*window, "fleet-rollback-pendrel-tarko")->property("accessibleLabel"), "Roll back");
    EXPECT_TRUE(HubFixture::item(*window, "fleet-install-quill-tarko")->property("highlighted").toBool());
    EXPECT_EQ(shownText(*window, "fleetSummary-pendrel-tarko"), "Shop books for small teams");
    EXPECT_FALSE(HubFixture::shows(*window, "fleetSummary-ledger-tarko")) << "no README, no summary line";
    EXPECT_EQ(shownText(*window, "fleetRoot").toStdString(), "root " + m_root);
    // The stale source is Tally and the version update is Pendrel, so each app counts in one of
    // the two figures.
    EXPECT_EQ(shownText(*window, "fleetStaleCount"), "Stale sources: 1 · version updates: 1");
    // Compared with the model's own line instead of a fixed text, so the check is that the pane
    // passes it on unchanged.
    EXPECT_EQ(shownText(*window, "fleetSummary").toStdString(), app.model().library()->summaryLine());
    EXPECT_EQ(shownText(*window, "fleetTitle"), "Fleet");
    EXPECT_EQ(shownText(*window, "fleetSourceChip"), "monorepo");
    QmlHarness::screenshot(*window, "fleet-en");

    // Switches language while the window is open, so the texts must follow without a new window;
    // settling lets them update before they are read.
    ASSERT_TRUE(app.model().setLanguage("ko"));
    QmlHarness::settle();
    EXPECT_EQ(shownText(*window, "fleet-reinstall-pendrel-tarko"), "다시 설치");
    EXPECT_EQ(shownText(*window, "fleetChip-pendrel-tarko"), "새 버전");
    EXPECT_EQ(shownText(*window, "fleetSelectedCount"), "0개 선택됨");
    EXPECT_EQ(shownText(*window, "fleetStaleCount"), "오래된 소스: 1 · 버전 업데이트: 1");
    QmlHarness::screenshot(*window, "fleet-ko");
    ASSERT_TRUE(app.model().setLanguage("en"));
    QmlHarness::settle();

    // The row's delete asks the window first; confirmed, the app goes and the row offers install.
    HubFixture::click(HubFixture::item(*window, "fleet-delete-ledger-tarko"));
    QmlHarness::settle();
    ASSERT_TRUE(presented(*window, "deleteFleetDialog"));
    EXPECT_EQ(shownText(*window, "deleteFleetMessage"), "Ledger");
    EXPECT_TRUE(PlatformKit::fileExists(m_ledger + "/Contents/Info.plist")) << "nothing happens before the answer";
    HubFixture::click(HubFixture::item(*window, "deleteFleetConfirm"));
    ASSERT_TRUE(QmlHarness::waitFor([&] { return !app.model().isBusy(); }, 30000));
    ActionsFixture::settle(app.model());
    // With its bundle gone, Ledger is in the same state as Quill: install is the single action,
    // and there is no chip.
    EXPECT_EQ(offered(*window, "ledger-tarko"), std::vector<std::string>{"install"});
    EXPECT_FALSE(HubFixture::shows(*window, "fleetChip-ledger-tarko"));
}

// The keyboard keeper knows the fleet's trash buttons, the batch one and each row's, and
// hands the keyboard to none of them when a control of the pane leaves the screen.
TEST_F(HubFleetPaneTest, TheKeeperHandsTheKeyboardToNoTrashButton)
{
    // The helper looks up the destructive titles in the model's language, so each language gets
    // its own app and window.
    for (const char* language : {"en", "ko"}) {
        SCOPED_TRACE(language);
        DorvaleApp app(setup());
        QQuickWindow* window = openFleet(app, language);
        ASSERT_NE(window, nullptr);
        // Makes sure that a row's trash button is on screen, so the empty result below really
        // covers it.
        ASSERT_TRUE(HubFixture::shows(*window, "fleet-delete-ledger-tarko"));
        // The findings are joined into one string, so a failure prints each of them instead of
        // just a count.
        EXPECT_EQ(HubFixture::keeperMisjudgements(*window, app.model()).join("\n").toStdString(), "");
    }
}

// Starts one install and checks which controls are locked while it runs and that they come back
// afterwards.
TEST_F(HubFleetPaneTest, WhileBusyOnlyTheSearchAndTheFiltersWork)
{
    DorvaleApp app(setup());
    AppModel& model = app.model();
    QQuickWindow* window = openFleet(app);
    ASSERT_NE(window, nullptr);
    // Without a tick the batch buttons would be disabled anyway, and the check during the install
    // would prove nothing about being busy.
    toggle(*window, "fleetSelect-quill-tarko");

    HubFixture::click(HubFixture::item(*window, "fleet-install-quill-tarko"));
    // The states are read without settling first, since processing events could let the install
    // end before the checks.
    ASSERT_TRUE(model.isBusy());
    EXPECT_EQ(model.busyMessage(), "Installing Quill…");
    for (const char* name : {"fleetInstallSelected", "fleetDeleteSelected", "fleetOpenOrdwin", "fleetSelect-quill-tarko",
                             "fleet-install-quill-tarko", "fleet-open-ledger-tarko", "fleet-delete-ledger-tarko"}) {
        EXPECT_FALSE(enabled(*window, name)) << name;
    }
    for (const char* name : {"fleetSearchField", "fleetFilterInstalled", "fleetFilterVersion", "fleetFilterSource"}) {
        EXPECT_TRUE(enabled(*window, name)) << name;
    }
    ASSERT_TRUE(QmlHarness::waitFor([&] { return !model.isBusy(); }, 30000));
    ActionsFixture::settle(model);
    EXPECT_EQ(buildToolRuns(), std::vector<std::string>{"install quill-tarko release"});
    EXPECT_TRUE(enabled(*window, "fleetInstallSelected"));
    EXPECT_TRUE(enabled(*window, "fleet-install-quill-tarko")) << "the list works again";
}

// Presses the hand-off button with and without the Ordwin application and expects the same kind of
// closing line in the log both times.
TEST_F(HubFleetPaneTest, TheHandOffLineStaysWhetherOrNotTheBuildToolOpens)
{
    struct Case {
        const char* name;
        bool toolInstalled;
        const char* language;
        QString line;
    };
    // The case without the application has to come first: the second one writes the bundle into
    // the shared temporary home and nothing removes it.
    const std::vector<Case> cases{
        {"no Ordwin application", false, "en", "Updating stale apps is handed to ordwin (its rollout --stale-only command)."},
        {"Ordwin installed", true, "ko", "오래된 앱 업데이트는 ordwin 가 맡습니다 (rollout --stale-only 명령)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string ordwinApp = m_applications + "/Ordwin.app";
        if (c.toolInstalled) {
            FleetFixture::writeBundle(m_applications, "Ordwin", {{"CFBundleIdentifier", "net.kelvane.ordwin"}});
        }
        DorvaleApp app(setup());
        AppModel& model = app.model();
        QQuickWindow* window = openFleet(app, c.language);
        ASSERT_NE(window, nullptr);
        // Starts recording after the window has opened, so lines logged during the opening don't
        // enter the counts below.
        LogRecorder log(model);
        // Drops what was opened earlier, so the comparison sees this click alone.
        m_workspace.opened.clear();
        HubFixture::click(HubFixture::item(*window, "fleetOpenOrdwin"));
        ActionsFixture::settle(model);

        // The last line is the hand-off in both cases. When the application is missing, the
        // failure is logged before it and so doesn't remain as the final message.
        EXPECT_EQ(model.lastActionLog(), c.line);
        EXPECT_EQ(shownText(*window, "lastActionLog"), c.line);
        EXPECT_FALSE(model.isBusy()) << "the hand-off is not gated";
        if (c.toolInstalled) {
            EXPECT_EQ(m_workspace.opened, std::vector<std::string>{ordwinApp});
            EXPECT_EQ(log.lines.size(), 1u);
        } else {
            EXPECT_TRUE(m_workspace.opened.empty());
            ASSERT_EQ(log.lines.size(), 2u) << "the failure first, then the hand-off over it";
            EXPECT_TRUE(log.lines.front().text.startsWith("✗")) << log.lines.front().text.toStdString();
        }
        EXPECT_TRUE(buildToolRuns().empty()) << "the pane runs no build-tool command";
    }
}

// Opens the sheet for two copies with equal versions, picks the second, and follows the rollback
// until the files have changed.
TEST_F(HubFleetPaneTest, TwoCopiesOfOneVersionAreTwoRowsAndTheChosenPathIsRestored)
{
    writeRollbackCopies();
    DorvaleApp app(setup());
    AppModel& model = app.model();
    QQuickWindow* window = openFleet(app);
    ASSERT_NE(window, nullptr);

    HubFixture::click(HubFixture::item(*window, "fleet-rollback-pendrel-tarko"));
    ActionsFixture::settle(model);
    ASSERT_TRUE(presented(*window, "rollbackSheet"));
    EXPECT_EQ(shownText(*window, "rollbackTitle"), "Roll back Pendrel");
    EXPECT_FALSE(HubFixture::shows(*window, "rollbackNoVersions"));
    struct Row {
        std::string path;
        std::string source;
    };
    // The sibling comes before the cached copy. The index is part of the object names, so
    // "rollbackChoose-1" below is the cached one.
    const std::vector<Row> rows{{m_sibling, "sibling"}, {m_cached, "fennex-cache"}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].source);
        const QString index = QString::number(i);
        QQuickItem* row = HubFixture::item(*window, "rollbackRow-" + index);
        ASSERT_NE(row, nullptr);
        // Both rows show version 1.0, so the path held by the row is what identifies the copy to
        // restore.
        EXPECT_EQ(row->property("bundlePath").toString().toStdString(), rows[i].path);
        EXPECT_EQ(shownText(*window, "rollbackVersion-" + index), "1.0");
        EXPECT_EQ(shownText(*window, "rollbackCaption-" + index).toStdString(), rows[i].source + " · " + rows[i].path);
        EXPECT_EQ(shownText(*window, "rollbackChoose-" + index), "Use this version");
    }
    // Uses items because item would record a failure for the absence that is wanted here.
    EXPECT_TRUE(HubFixture::items(*window, "rollbackRow-2").isEmpty());
    QQuickItem* content = HubFixture::item(*window, "rollbackContent");
    ASSERT_NE(content, nullptr);
    EXPECT_GE(content->width(), 480);
    EXPECT_GE(content->height(), 280);
    QmlHarness::screenshot(*window, "rollback-en");
    // The sheet stays open while the language changes, so its title and buttons must update in
    // place.
    ASSERT_TRUE(model.setLanguage("ko"));
    QmlHarness::settle();
    EXPECT_EQ(shownText(*window, "rollbackTitle"), "Pendrel 되돌리기");
    EXPECT_EQ(shownText(*window, "rollbackChoose-0"), "이 버전으로");
    QmlHarness::screenshot(*window, "rollback-ko");
    ASSERT_TRUE(model.setLanguage("en"));
    QmlHarness::settle();

    // Choosing the cached copy closes the sheet at once; the footer shows the rollback.
    HubFixture::click(HubFixture::item(*window, "rollbackChoose-1"));
    QmlHarness::settle();
    // The sheet is tied to this window property: null means closed, and the next test opens the
    // sheet by setting it.
    EXPECT_TRUE(window->property("rollbackTarget").isNull());
    // Still busy while the target is already null, which shows that the sheet doesn't wait for the
    // rollback to end.
    EXPECT_TRUE(model.isBusy());
    EXPECT_EQ(shownText(*window, "busyMessage"), "Rolling Pendrel back to 1.0…");
    ASSERT_TRUE(QmlHarness::waitFor([&] { return !model.isBusy(); }, 30000));
    ActionsFixture::settle(model);
    EXPECT_FALSE(presented(*window, "rollbackSheet"));
    // The marker in the installed bundle changes from "installed" to "cache"; "sibling" would mean
    // that the copy had been picked by its version.
    EXPECT_EQ(PlatformKit::readFile(m_pendrel + "/Contents/marker"), "cache") << "that path, not the sibling";
    EXPECT_TRUE(model.lastActionLog().startsWith("✓ fleet ")) << model.lastActionLog().toStdString();
}

// Covers two sheets that the buttons can't easily produce: one for an app without earlier copies
// and one opened during an install.
TEST_F(HubFleetPaneTest, ASheetWithoutVersionsAndOneOpenedWhileBusy)
{
    writeRollbackCopies();
    DorvaleApp app(setup());
    AppModel& model = app.model();
    QQuickWindow* window = openFleet(app);
    ASSERT_NE(window, nullptr);

    // Ledger has no earlier copy: no button on its row; the sheet, if opened, says so.
    EXPECT_FALSE(HubFixture::shows(*window, "fleet-rollback-ledger-tarko"));
    // Setting the property opens the sheet without a row button. The display name supplies the
    // title, "Roll back Ledger", and the id selects the app whose copies are looked up.
    window->setProperty("rollbackTarget", QVariantMap{{"id", "ledger-tarko"}, {"displayName", "Ledger"}});
    ActionsFixture::settle(model);
    ASSERT_TRUE(presented(*window, "rollbackSheet"));
    EXPECT_EQ(shownText(*window, "rollbackTitle"), "Roll back Ledger");
    EXPECT_EQ(shownText(*window, "rollbackNoVersions"), "No earlier versions were found.");
    EXPECT_FALSE(HubFixture::shows(*window, "rollbackList"));
    HubFixture::click(HubFixture::item(*window, "rollbackClose"));
    QmlHarness::settle();
    // Closing must also clear the target, not just hide the sheet, since the property is what
    // presents it.
    EXPECT_TRUE(window->property("rollbackTarget").isNull());
    EXPECT_FALSE(presented(*window, "rollbackSheet"));

    // Opened while an install runs: no version can be chosen, yet the sheet closes.
    HubFixture::click(HubFixture::item(*window, "fleet-install-quill-tarko"));
    ASSERT_TRUE(model.isBusy());
    // Opened through the property again, so the sheet appears whatever state the row's own button
    // is in during the install.
    window->setProperty("rollbackTarget", QVariantMap{{"id", "pendrel-tarko"}, {"displayName", "Pendrel"}});
    // Only the interface is settled here. Waiting for the model's work would end the install, and
    // the buttons below have to be read while it runs.
    QmlHarness::settle();
    ASSERT_TRUE(presented(*window, "rollbackSheet"));
    EXPECT_FALSE(enabled(*window, "rollbackChoose-0"));
    EXPECT_FALSE(enabled(*window, "rollbackChoose-1"));
    // The click helper asserts that the button is enabled, so this also proves that the sheet can
    // be closed during the install.
    HubFixture::click(HubFixture::item(*window, "rollbackClose"));
    QmlHarness::settle();
    EXPECT_FALSE(presented(*window, "rollbackSheet"));
    ASSERT_TRUE(QmlHarness::waitFor([&] { return !model.isBusy(); }, 30000));
    ActionsFixture::settle(model);
    EXPECT_EQ(PlatformKit::readFile(m_pendrel + "/Contents/marker"), "installed") << "nothing was rolled back";
}

// Leaves the monorepo root unset and checks the rows that the app lists without it.
TEST_F(HubFleetPaneTest, WithoutAMonorepoTheOfflineRowsOfferNoInstall)
{
    DorvaleApp app(setup());
    QQuickWindow* window = openFleet(app, "en", false);
    ASSERT_NE(window, nullptr);
    // These ids differ from the fixture's four: Quill, Tally and Ledger are known through the
    // monorepo alone, and Pendrel is in both lists.
    EXPECT_EQ(shownRows(*window), (std::vector<std::string>{"dorvale-tarko", "pendrel-tarko", "brisolt-tarko"}));
    EXPECT_EQ(shownText(*window, "fleetRoot"), "root —");
    // These two have no bundle in the temporary home and no sources to build from, so no action is
    // left to offer.
    for (const char* id : {"dorvale-tarko", "brisolt-tarko"}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(offered(*window, id).empty());
        EXPECT_EQ(shownText(*window, QStringLiteral("fleetCannotInstall-") + id), "Cannot install");
        EXPECT_FALSE(HubFixture::shows(*window, QStringLiteral("fleetChip-") + id));
    }
    // The installed bundle is found all the same.
    EXPECT_EQ(offered(*window, "pendrel-tarko"), (std::vector<std::string>{"open", "delete"}));
    EXPECT_FALSE(HubFixture::shows(*window, "fleetCannotInstall-pendrel-tarko"));
    // Without the sources there is no 2.0 to compare with the installed 1.0, so the chip says
    // "Installed" and not "New version", and reinstall is missing too.
    EXPECT_EQ(shownText(*window, "fleetChip-pendrel-tarko"), "Installed");
    EXPECT_FALSE(HubFixture::shows(*window, "fleetEmpty")) << "the placeholder is for a library without apps";
}

// Needs neither app nor window, so it uses plain TEST instead of the fixture.
TEST(HubFleetPaneTextsTest, EveryKeyHasKoreanAndEnglishTexts)
{
    // The number beside a key matches the values its text takes in: fleet.stale_count has 2, as in
    // "Stale sources: 1 · version updates: 1", and common.count_selected has 1, as in "2
    // selected". A text that gains or loses a value needs its number changed here.
    TestSupport::expectKoreanAndEnglishTexts(DORVALE_LOCALIZATION_BUNDLE, {
        {"section.fleet", 0},
        {"fleet.blurb", 0},
        {"DorvaleHubFleetPane.progressview", 0},
        {"fleet.stale_count", 2},
        {"fleet.empty_title", 0},
        {"fleet.empty_description", 0},
        {"common.search", 0},
        {"status.installed", 0},
        {"fleet.filter_version", 0},
        {"fleet.filter_source", 0},
        {"fleet.install_selected", 0},
        {"fleet.delete_selected", 0},
        {"fleet.open_ordwin", 0},
        {"common.count_selected", 1},
        {"fleet.chip_version", 0},
        {"fleet.chip_source", 0},
        {"action.open", 0},
        {"common.open_named", 1},
        {"fleet.reinstall", 0},
        {"fleet.reinstall_named", 1},
        {"action.rollback", 0},
        {"action.delete", 0},
        {"action.install", 0},
        {"status.cannot_install", 0},
        {"validation.rollback_title", 1},
        {"validation.no_versions", 0},
        {"validation.this_version", 0},
        {"action.close", 0},
        {"FleetFreshnessDelegate.string", 1},
    });
}
