// The hub window over the real model and facade, against the loopback store.

#include "HubFixture.h"
#include "ReachAudit.h"
#include "QmlHarness.h"
#include "KitViewSupport.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Dorvale;
using namespace DorvaleTest;

namespace {

// Opens real hub windows against a loopback store and checks what a person would see: sections,
// badges, filters, the footer log and the column chrome. A test first sets up its world
// (environment, sign-in, served products, recorded installs), then builds a DorvaleApp from
// setup() and opens a window on it; what the app finds at its start must be in place by then.
// After that it drives the model or clicks items, lets things settle, and reads properties back
// from the QML items by object name. The windows of one app share its model, while section and
// filters belong to the window.
class HubWindowTest : public HubFixture {
protected:
    static QString badge(QQuickWindow& window, const char* section)
    {
        // Looked up as a list, so a missing badge gives an empty result to test before front() is
        // called.
        const QList<QQuickItem*> found = items(window, QStringLiteral("badge-") + section);
        if (found.isEmpty() || !found.front()->isVisible()) {
            // A missing badge and a hidden one both read as "none", which keeps them apart from a
            // visible badge whose text is "0".
            return QStringLiteral("none");
        }
        return found.front()->property("text").toString();
    }
};

}  // namespace

TEST_F(HubWindowTest, AFreshWindowOpensOnAppsWithTheInitialFiltersAndNothingPresented)
{
    DorvaleApp app(setup());
    QQuickWindow* window = openWindow(app);
    ASSERT_NE(window, nullptr);

    EXPECT_EQ(window->property("section").toString(), "apps");
    EXPECT_EQ(window->property("storeFilter").toString(), "");
    EXPECT_EQ(window->property("fleetFilter").toString(), "");
    EXPECT_TRUE(window->property("showInstallableOnly").toBool());
    EXPECT_TRUE(window->property("showConsumerReadyOnly").toBool());
    EXPECT_FALSE(window->property("showInstalledOnly").toBool());
    EXPECT_FALSE(window->property("showUpdateOnly").toBool());
    EXPECT_FALSE(window->property("fleetShowInstalledOnly").toBool());
    EXPECT_EQ(window->property("runtimeFilter").toString(), "");
    EXPECT_TRUE(window->property("selectedFleetIDs").toList().isEmpty());
    // These hold an object or an id while something is presented, so the idle state is a null
    // value and not an empty string as with the filters.
    for (const char* field : {"confirmUninstallSoftware", "confirmUninstallFleet", "detailProductId", "rollbackTarget"}) {
        EXPECT_TRUE(window->property(field).isNull()) << field;
    }
    for (const char* popup : {"deleteAppDialog", "deleteFleetDialog", "productDetailSheet", "rollbackSheet"}) {
        EXPECT_FALSE(QmlHarness::find(*window, popup)->property("visible").toBool()) << popup;
    }
    EXPECT_TRUE(shows(*window, "softwarePane"));
    EXPECT_TRUE(shows(*window, "Dorvale.sidebar"));
    EXPECT_TRUE(shows(*window, "Dorvale.content"));
    // Signed out: three store sections, no badges.
    for (const char* section : {"account", "apps", "updates"}) {
        EXPECT_TRUE(shows(*window, QStringLiteral("sidebar-") + section)) << section;
        EXPECT_EQ(badge(*window, section), "none") << section;
    }
    EXPECT_FALSE(shows(*window, "sidebar-fleet"));
    EXPECT_FALSE(shows(*window, "sidebar-validation"));
}

// The launch draws no picture from a file: the first one would have the toolkit load
// every image format plugin it knows of (the style's check and arrow pictures of the
// menu's items did, as the menu was built) before the window's first frame.
TEST_F(HubWindowTest, OpeningTheWindowLoadsNoImageFormatPlugin)
{
    // Returns the image format plugins mapped into this process at the moment of the call. A
    // shared library usually has several lines in the map, one per segment, and the set folds them
    // into one.
    const auto imageFormatPlugins = [] {
        std::ifstream maps("/proc/self/maps");
        std::set<std::string> loaded;
        for (std::string line; std::getline(maps, line);) {
            if (const auto at = line.find("/imageformats/"); at != std::string::npos) {
                // Cutting from the folder name drops the address range at the head of the line,
                // which differs between segments: several lines ending in /imageformats/libx.so
                // become that single entry.
                loaded.insert(line.substr(at));
            }
        }
        return loaded;
    };
    // The map covers the whole process, so a plugin loaded before this point would be blamed on
    // the window. The test stops here in that case.
    ASSERT_TRUE(imageFormatPlugins().empty()) << "loaded before the window";

    DorvaleApp app(setup());
    QQuickWindow* window = openWindow(app);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QmlHarness::waitFor([&] { return shows(*window, "softwarePane"); }));
    // The pane can be visible while queued work is still to run; settling lets a late load show up
    // before the map is read again.
    QmlHarness::settle();
    // Compared with an empty set, not asked for empty(), so that a failure prints the names of the
    // plugins that came in.
    EXPECT_EQ(imageFormatPlugins(), std::set<std::string>{});
}

TEST_F(HubWindowTest, BadgesCountProductsAndUpdatesOnlyWhenSignedIn)
{
    signIn();
    struct Case {
        const char* name;
        std::vector<Product> products;
        std::vector<int> outdated;
        const char* apps;
        const char* updates;
    };
    // Zero is treated differently by the two badges: no products still shows "0" on apps, but no
    // updates hides the badge on updates. In the second case products 1 to 3 are installed but
    // outdated and 4 is not installed, so apps counts 4 and updates 3.
    const std::vector<Case> cases{
        {"signed in, no products", {}, {}, "0", "none"},
        {"three updates", {{1, "One"}, {2, "Two"}, {3, "Three"}, {4, "Four"}}, {1, 2, 3}, "4", "3"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Products and installs are in place before the app is built, because the badges are read
        // straight after the window opens.
        serveProducts(test.products);
        for (const int id : test.outdated) {
            recordInstall(id, "old");
        }
        DorvaleApp app(setup());
        QQuickWindow* window = openWindow(app);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(badge(*window, "apps"), test.apps);
        EXPECT_EQ(badge(*window, "updates"), test.updates);
        EXPECT_EQ(badge(*window, "account"), "none");
    }
}

// Both conditions are tested one at a time and then together: the preference without the variable,
// the variable without the preference, and both. Just the last shows the fleet and validation
// rows.
TEST_F(HubWindowTest, TheDeveloperGroupNeedsTheSwitchAndThePreference)
{
    struct Case {
        std::optional<std::string> varnDev;
        bool preference;
        bool developerGroup;
    };
    for (const Case& test : {Case{std::nullopt, true, false}, Case{"yes", false, false}, Case{"yes", true, true}}) {
        SCOPED_TRACE(test.varnDev.value_or("unset") + (test.preference ? " with" : " without") + " the preference");
        // Set before the app is built, and in each pass, so that the value of the pass before does
        // not carry over; nullopt stands for an unset variable.
        m_home.setEnv("VARN_DEV", test.varnDev);
        DorvaleApp app(setup());
        app.model().setShowDeveloperTools(test.preference);
        QQuickWindow* window = openWindow(app);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(shows(*window, "sidebar-fleet"), test.developerGroup);
        EXPECT_EQ(shows(*window, "sidebar-validation"), test.developerGroup);
        // The updates row belongs to the store group and must be there in all three cases.
        EXPECT_TRUE(shows(*window, "sidebar-updates"));
        if (test.developerGroup) {
            // No tools on PATH: the validation blocks shipping.
            EXPECT_EQ(badge(*window, "validation"), "!");
        }
    }
}

TEST_F(HubWindowTest, SwitchingDeveloperToolsOffLeavesOnlyTheDeveloperSections)
{
    m_home.setEnv("VARN_DEV", "1");
    DorvaleApp app(setup());
    AppModel& model = app.model();
    model.setShowDeveloperTools(true);
    QQuickWindow* window = openWindow(app);
    ASSERT_NE(window, nullptr);

    struct Case {
        const char* selected;
        const char* after;
    };
    // Fleet and validation vanish with the switch, so a window standing on either falls back to
    // apps. Updates is no developer section and keeps its place.
    for (const Case& test : {Case{"fleet", "apps"}, Case{"validation", "apps"}, Case{"updates", "updates"}}) {
        SCOPED_TRACE(test.selected);
        // The pass before ended with the tools off; without this the fleet and validation rows
        // would not be there to click.
        model.setShowDeveloperTools(true);
        settle(model);
        click(item(*window, QStringLiteral("sidebar-") + test.selected));
        EXPECT_EQ(window->property("section").toString(), test.selected);
        model.setShowDeveloperTools(false);
        // The section changes in the window's own bindings and handlers, so the event loop has to
        // run before it is read.
        QmlHarness::settle();
        EXPECT_EQ(window->property("section").toString(), test.after);
        EXPECT_FALSE(shows(*window, "sidebar-fleet"));
    }
    // Turning them on again moves nothing.
    model.setShowDeveloperTools(true);
    QmlHarness::settle();
    EXPECT_EQ(window->property("section").toString(), "updates");
    settle(model);
}

TEST_F(HubWindowTest, TheValidationBadgeShowsProgressUntilTheFirstReport)
{
    m_home.setEnv("VARN_DEV", "1");
    DorvaleApp app(setup());
    AppModel& model = app.model();
    // The window opens with the tools still off, and turning them on afterwards starts no
    // validation. With the preference set before opening, as in the developer group test, a report
    // is there at once and the badge would already be "!".
    QQuickWindow* window = openWindow(app);
    ASSERT_NE(window, nullptr);
    model.setShowDeveloperTools(true);
    QmlHarness::settle();
    EXPECT_EQ(badge(*window, "validation"), "none");  // no report, nothing running
    model.runPreShipValidation();
    // Settles the window alone and not the model: the run must still be going for the progress
    // badge to be seen. The settle(model) further down is what waits for its report.
    QmlHarness::settle();
    EXPECT_EQ(badge(*window, "validation"), "…");
    settle(model);
    EXPECT_EQ(badge(*window, "validation"), "!");
    // A new run keeps the held report's badge.
    model.runPreShipValidation();
    QmlHarness::settle();
    EXPECT_EQ(badge(*window, "validation"), "!");
    settle(model);
}

// (Busy against idle is DorvaleHubViewTest's; here the log line is outside text.)
TEST_F(HubWindowTest, TheFooterShowsTwoLinesOfTheLogAndTheWheelBringsTheRest)
{
    DorvaleApp app(setup());
    AppModel& model = app.model();
    QQuickWindow* window = openWindow(app);
    ASSERT_NE(window, nullptr);

    struct Case {
        const char* name;
        QString line;
        QString shown;
        bool scrolls;
    };
    // The 400 letters have no space between them, so the text can fill the footer's width only by
    // breaking inside the word. The " end" marks the part that has to be scrolled to.
    const QString longLine = QStringLiteral("✗ ") + QString(400, QLatin1Char('x')) + QStringLiteral(" end");
    const std::vector<Case> cases{
        {"one short line", QStringLiteral("✓ store products=3"), QStringLiteral("✓ store products=3"), false},
        // A log is one line: the line feeds of a store's text are shown, not obeyed.
        {"markup and line feeds", QStringLiteral("✗ <b>not bold</b>\nsecond\nthird"),
         QStringLiteral(R"(✗ <b>not bold</b>\u000asecond\u000athird)"), false},
        {"one line too long for two", longLine, longLine, true},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        model.setLastActionLog(entry.line);
        QmlHarness::settle();
        QQuickItem* line = item(*window, "lastActionLog");
        QQuickItem* area = item(*window, "lastActionLogArea");
        ASSERT_TRUE(line != nullptr && area != nullptr);
        // As plain text the tags of the second case appear as typed; a rich text format would
        // swallow them and show bold letters.
        EXPECT_EQ(line->property("textFormat").toInt(), 0) << "plain text";
        EXPECT_EQ(line->property("text").toString(), entry.shown);
        const int lines = line->property("lineCount").toInt();
        // Ties the case to the real layout: the long line has to wrap to more than two lines at
        // this window's width, or the scrolling part below would prove nothing.
        EXPECT_EQ(lines > 2, entry.scrolls) << lines << " lines";
        // Two whole lines show, never a part of a third.
        const double lineHeight = line->height() / std::max(lines, 1);
        // The area grows with the text up to two lines: one line gives one line height, five lines
        // still give two. The tolerance of 1 absorbs rounding of the height.
        EXPECT_NEAR(area->height(), lineHeight * std::min(lines, 2), 1.0);
        EXPECT_EQ(shows(*window, "lastActionLogScrollBar"), entry.scrolls) << "the scroll bar shows there is more";
        if (!entry.scrolls) {
            continue;
        }
        // The rest is a turn of the wheel away: the last line comes wholly into view.
        const QPointF centre = area->mapToScene(QPointF(area->width() / 2, area->height() / 2));
        // True once the bottom edge of the view reaches the bottom of the text. With five lines of
        // 16, the text is 80 high and the area 32, so contentY has to reach 48; half a pixel is
        // allowed for fractions.
        const auto lastLineShown = [&] {
            return area->property("contentY").toDouble() + area->height() >= line->height() - 0.5;
        };
        // At most one turn per line, so a wheel that moves nothing ends in the failed check below
        // and not in an endless loop.
        for (int turn = 0; turn < lines && !lastLineShown(); ++turn) {
            turnWheel(*window, centre, true);
            // Scrolling may be animated, so the position is given time to arrive. A turn that
            // falls short lets the wait run out, and the loop turns again.
            QmlHarness::waitFor(lastLineShown, 2000);
        }
        EXPECT_TRUE(lastLineShown()) << "at " << area->property("contentY").toDouble();
        QmlHarness::screenshot(*window, "footer-scrolled-long");
        area->setProperty("contentY", 0);
    }
}

// A support folder another user owns stops the window as it stops the tool: the status
// line names it in the tool's words, and the store is never asked for the library.
TEST_F(HubWindowTest, ARefusedSupportFolderIsNamedInTheStatusLineAndNothingIsLoaded)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a folder to another user";
    }
    // Signed in with a product on offer, so an empty grid later can come only from the refusal and
    // not from an empty library.
    signIn();
    serveProducts({{42, "Ledger"}});
    const std::string support = m_home.file("Library/Application Support/Varn");
    std::filesystem::create_directories(support);
    // The test runs as root here, so any id other than 0 makes the folder another user's. It has
    // to happen before the app is built, as the window names the refusal as soon as it opens.
    ASSERT_EQ(::chown(support.c_str(), 4242, 4242), 0);
    DorvaleApp app(setup());
    QQuickWindow* window = openWindow(app);
    ASSERT_NE(window, nullptr);

    // Said at once, in the tool's words; a library load that ends on the same refusal,
    // without asking the store, leaves that one line.
    EXPECT_EQ(QmlHarness::text(*window, "lastActionLog").toStdString(),
              "✗ Refusing " + support + ": another user owns it");
    for (QQuickItem* grid : items(*window, "softwareGrid")) {
        EXPECT_EQ(grid->property("count").toInt(), 0);
    }
    // An empty grid alone would not tell a load that never asked from one whose answer was
    // dropped; the server's own record does.
    EXPECT_TRUE(m_server.requests("/api/library").empty());
    QmlHarness::screenshot(*window, "support-folder-refused");
}

TEST_F(HubWindowTest, TwoWindowsShareTheModelButNotTheirSectionsAndFilters)
{
    signIn();
    serveProducts({{42, "Ledger"}, {43, "Notes"}});
    DorvaleApp app(setup());
    QQuickWindow* first = openWindow(app);
    QQuickWindow* second = openWindow(app);
    ASSERT_TRUE(first != nullptr && second != nullptr);

    click(item(*first, "sidebar-updates"));
    // Written to the window's property and not typed; the search field is checked further down to
    // show the same text.
    first->setProperty("storeFilter", "ledger");
    first->setProperty("showConsumerReadyOnly", false);
    QmlHarness::settle();
    EXPECT_EQ(first->property("section").toString(), "updates");
    EXPECT_EQ(second->property("section").toString(), "apps");
    EXPECT_EQ(second->property("storeFilter").toString(), "");
    EXPECT_TRUE(second->property("showConsumerReadyOnly").toBool());
    // Both products are still counted here, although the first window's filter would leave one.
    EXPECT_EQ(items(*second, "softwareGrid").front()->property("count").toInt(), 2);

    // Back on apps, the first window's search still holds.
    click(item(*first, "sidebar-apps"));
    QmlHarness::settle();
    EXPECT_EQ(item(*first, "searchField")->property("text").toString(), "ledger");
    // The search ignores case: "ledger" finds "Ledger" and leaves out "Notes", so one of two
    // products remains.
    EXPECT_EQ(item(*first, "softwareGrid")->property("count").toInt(), 1);

    // The model is one: a log line shows in both.
    app.model().setLastActionLog(QStringLiteral("✓ shared"));
    QmlHarness::settle();
    EXPECT_EQ(QmlHarness::text(*first, "lastActionLog"), QmlHarness::text(*second, "lastActionLog"));
}

TEST_F(HubWindowTest, TheHubStandsOnTheColumnChromeWithTheSectionSymbols)
{
    m_home.setEnv("VARN_DEV", "1");
    signIn();
    serveProducts({{42, "Ledger"}});
    DorvaleApp app(setup());
    AppModel& model = app.model();
    // Turned on before the window opens, so that the fleet and validation rows exist when their
    // symbols are looked up below.
    model.setShowDeveloperTools(true);
    QQuickWindow* window = openWindow(app);
    ASSERT_NE(window, nullptr);

    // Each column is the chrome's: its surface id, the pane title of the stored language
    // and the catalog widths (the detail column ideally 480 wide, without a maximum).
    struct Language {
        const char* code;
        const char* sidebar;
        const char* detail;
    };
    // The language changes in the open window, so this also shows that the pane titles follow
    // without a restart.
    for (const Language& language : {Language{"ko", "사이드바", "상세"}, Language{"en", "Sidebar", "Detail"}}) {
        SCOPED_TRACE(language.code);
        ASSERT_TRUE(model.setLanguage(language.code));
        QmlHarness::settle();
        // Exactly one object for each surface id, so a language change has left no second copy of
        // a column behind.
        EXPECT_EQ(countObjects(*window, "Dorvale.sidebar"), 1);
        EXPECT_EQ(countObjects(*window, "Dorvale.content"), 1);
        EXPECT_EQ(accessibleName(*window, "Dorvale.sidebar"), QString::fromUtf8(language.sidebar));
        EXPECT_EQ(accessibleName(*window, "Dorvale.content"), QString::fromUtf8(language.detail));
        QmlHarness::screenshot(*window, std::string("hub-chrome-") + language.code);
    }
    const QVariantList columns = property(*window, "hubCatalog", "columns").toList();
    // Guards the two index accesses that follow, sidebar first and detail second.
    ASSERT_EQ(columns.size(), 2);
    const QVariantMap sidebar = columns[0].toMap();
    const QVariantMap detail = columns[1].toMap();
    EXPECT_EQ(sidebar["minWidth"].toDouble(), 220);
    EXPECT_EQ(sidebar["idealWidth"].toDouble(), 250);
    EXPECT_EQ(sidebar["maxWidth"].toDouble(), 360);
    EXPECT_EQ(detail["minWidth"].toDouble(), 360);
    EXPECT_EQ(detail["idealWidth"].toDouble(), 480);
    // A width of -1 is how the catalog says that a column has no maximum.
    EXPECT_EQ(detail["maxWidth"].toDouble(), -1);
    // The width on screen depends on the window, so just the catalog's minimum is checked against
    // the real item.
    EXPECT_GE(item(*window, "hubSidebar")->width(), 220);

    // Sidebar rows and the layout picker draw symbols of our own set, none a placeholder.
    struct Symbol {
        const char* item;
        const char* name;
    };
    // The apps row and the grid side of the layout picker share one symbol, so the same name is
    // expected twice.
    for (const Symbol& symbol : {Symbol{"sidebarIcon-account", "person.crop.circle"},
                                 Symbol{"sidebarIcon-apps", "square.grid.2x2"},
                                 Symbol{"sidebarIcon-updates", "arrow.triangle.2.circlepath"},
                                 Symbol{"sidebarIcon-fleet", "shippingbox"},
                                 Symbol{"sidebarIcon-validation", "checkmark.shield"},
                                 Symbol{"viewModeGridSymbol", "square.grid.2x2"},
                                 Symbol{"viewModeListSymbol", "list.bullet"}}) {
        SCOPED_TRACE(symbol.item);
        QQuickItem* icon = item(*window, QString::fromLatin1(symbol.item));
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->property("name").toString(), QString::fromLatin1(symbol.name));
        // The name alone would match even if the set had no such drawing; known tells whether it
        // was found, and the width that it takes up room.
        EXPECT_TRUE(icon->property("known").toBool());
        EXPECT_GT(icon->width(), 0);
    }
}
