// The apps pane and its catalogue over the real model and facade, against the loopback
// store: filters, statistics, chips, layouts, banners and the cards' and rows' actions.

#include "HubFixture.h"
#include "QmlHarness.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QQmlProperty>
#include <QSignalSpy>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

using namespace Dorvale;
using namespace DorvaleTest;

namespace {

// Drives the apps pane as a user would and compares what its items show with a small, known
// product list. A test first prepares the served products and install records, then builds a
// DorvaleApp and opens a window on it, because the pane starts loading as soon as it is on screen.
// After that it changes filters, clicks items by object name, lets the window settle and reads
// properties back from the QML items. The helpers below translate between the two sides: they send
// the signals a user's input would send, and reduce the rows or parts on screen to plain ids and
// names that a test can compare.
class SoftwareCatalogViewTest : public HubFixture {
protected:
    /// 42 and 142 and 420 share the digits "42"; 7 is a CLI tool, 9 has no bundle, 142
    /// and 7 are installed (142 outdated).
    void serveCatalogue()
    {
        // Sign-in comes before the products and the install records, and callers run all of this
        // before they construct the app, so the first load already finds the complete state.
        signIn();
        // The order of this list matters: the tests compare ids as vectors, and the pane is
        // expected to keep the served order, 42, 142, 420, 7, 9, 11, with the filtered rows left
        // out.
        serveProducts({
            {42, "Ledger", "Books for small shops", std::nullopt, true},
            {142, "Notes", "Plain notes", "native", true},
            {420, "Atlas", "Maps", "native", true},
            {7, "Shovel", "Digs through logs", "rust-cli", true},
            {9, "Sketch", "No bundle yet", std::nullopt, false},
            {11, "Helper", "Agent helper", "agent-skill", true},
        });
        // The recorded value decides the state: "old" differs from what is served, so 142 counts
        // as the one update, while 7 with "aa" counts as up to date.
        recordInstall(142, "old");
        recordInstall(7, "aa");
    }

    // Switches the language after the window exists and then settles, so the texts already on
    // screen are rebound before a test reads them. Tests that compare English wording depend on
    // this.
    QQuickWindow* openInEnglish(DorvaleApp& app)
    {
        QQuickWindow* window = openWindow(app);
        EXPECT_TRUE(app.model().setLanguage("en"));
        QmlHarness::settle();
        return window;
    }

    /// The product ids the catalogue shows, in order, from the visible grid or list.
    static std::vector<int> shownIds(QQuickWindow& window)
    {
        // Reads the row model's own id list, not the cards, so the result covers products that
        // have no item on screen and is the same for both layouts. A missing model records a
        // failure and gives an empty list, so the caller goes on without dereferencing null.
        QObject* rows = QmlHarness::find(window, "softwareRows");
        EXPECT_NE(rows, nullptr);
        std::vector<int> ids;
        for (const QVariant& id : rows ? rows->property("productIds").toList() : QVariantList()) {
            ids.push_back(id.toInt());
        }
        return ids;
    }
    // Sets the text from code and then emits textEdited by hand, since Qt sends that signal for a
    // user's edits and not for a property write. Without the emit the field would show the text
    // while a handler for the edit never ran.
    static void type(QQuickWindow& window, const QString& text)
    {
        QQuickItem* field = item(window, "searchField");
        // A fatal assertion inside a void helper leaves just the helper. The calling test runs on,
        // with the failure recorded.
        ASSERT_NE(field, nullptr);
        field->setProperty("text", text);
        QMetaObject::invokeMethod(field, "textEdited");
        QmlHarness::settle();
    }
    // Flips the check box and then emits toggled itself: toggle() changes the checked state, but
    // Qt Quick Controls sends toggled for interactive changes. Each call inverts the current
    // state, so a caller has to know what the switch was before.
    static void toggle(QQuickWindow& window, const char* name)
    {
        QQuickItem* box = item(window, name);
        ASSERT_NE(box, nullptr);
        QMetaObject::invokeMethod(box, "toggle");
        QMetaObject::invokeMethod(box, "toggled");
        QmlHarness::settle();
    }
    // Returns the subset of the given names that have at least one visible item under the given
    // one. A name that is absent and a name that is hidden both drop out, so a test can compare
    // the set exactly without caring how the QML leaves a part out.
    static std::set<QString> visibleNames(QQuickItem& below, const QStringList& names)
    {
        std::set<QString> shown;
        for (const QString& name : names) {
            const QList<QQuickItem*> found = items(below, name);
            // One name can belong to several items, for instance a part repeated in each card, so
            // one visible match is enough.
            if (std::any_of(found.begin(), found.end(), [](QQuickItem* each) { return each->isVisible(); })) {
                shown.insert(name);
            }
        }
        return shown;
    }
};

}  // namespace

// Runs search texts and the two switches against the same open window and checks the resulting ids
// in order. The row model and the grid's count are both compared, so a filter that reaches the
// model but not the view is noticed.
TEST_F(SoftwareCatalogViewTest, FiltersSearchByIdNameSummaryAndRuntimeLabel)
{
    serveCatalogue();
    DorvaleApp app(setup());
    QQuickWindow* window = openInEnglish(app);
    ASSERT_NE(window, nullptr);

    // Consumer-ready by default: native and no runtime only, and only with a bundle.
    EXPECT_EQ(shownIds(*window), (std::vector<int>{42, 142, 420}));
    // Checked before anything is set, so this pins the window's starting switches as well as the
    // filter.
    EXPECT_EQ(item(*window, "softwareGrid")->property("count").toInt(), 3);

    struct Case {
        const char* what;
        const char* search;
        bool consumerReady;
        bool installable;
        std::vector<int> expected;
    };
    // The digits are matched anywhere in the id, so "42" finds 142 at its end and 420 at its
    // start. The last two cases isolate product 9: it has no runtime, like 42, so it is the
    // missing bundle that keeps it out when consumer-ready is on, even with the installable switch
    // off.
    const std::vector<Case> cases{
        {"digits match ids 42, 142 and 420", "42", false, true, {42, 142, 420}},
        {"blank search filters nothing", " \t\n ", false, true, {42, 142, 420, 7, 11}},
        {"capitals and spaces around", "  LEDGER ", false, true, {42}},
        {"summary", "LOGS", false, true, {7}},
        {"runtime label of command-line tools", "cli", false, true, {7}},
        {"runtime label in capitals", "CLI", false, true, {7}},
        {"installable off shows the product without a bundle", "", false, false, {42, 142, 420, 7, 9, 11}},
        {"consumer-ready removes a row without a bundle", "", true, false, {42, 142, 420}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // Both switches and the search are set for each case, so no case inherits a filter from
        // the one before and the cases can be reordered. The text goes last because type() also
        // settles the window.
        window->setProperty("showConsumerReadyOnly", test.consumerReady);
        window->setProperty("showInstallableOnly", test.installable);
        type(*window, QString::fromUtf8(test.search));
        EXPECT_EQ(shownIds(*window), test.expected);
        EXPECT_EQ(item(*window, "softwareGrid")->property("count").toInt(), static_cast<int>(test.expected.size()));
    }
}

// Watches the row model's change signals while the search narrows and widens. A model that reset
// itself would show the right ids too, but would rebuild the cards, so the signals and the card's
// pointer are checked along with the ids.
TEST_F(SoftwareCatalogViewTest, ASearchChangesOnlyTheRowsThatDifferAndKeepsTheShownCards)
{
    serveCatalogue();
    DorvaleApp app(setup());
    QQuickWindow* window = openInEnglish(app);
    ASSERT_NE(window, nullptr);
    auto* rows = qobject_cast<QAbstractItemModel*>(QmlHarness::find(*window, "softwareRows"));
    ASSERT_NE(rows, nullptr);
    // The spies are created once the catalogue is on screen, so the rows inserted by the first
    // load are not part of the counts.
    QSignalSpy resets(rows, &QAbstractItemModel::modelReset);
    QSignalSpy removed(rows, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(rows, &QAbstractItemModel::rowsInserted);
    QQuickItem* ledgerCard = item(*window, "card-42");
    ASSERT_NE(ledgerCard, nullptr);

    // The counts are running totals, not per step. From 42, 142, 420 the search "ledger" removes
    // the neighbours 142 and 420 as one range, giving 1 and 0. Clearing it inserts them again as
    // one range, giving 1 and 1. Two spaces filter nothing, so the last step must leave both
    // totals alone.
    struct Step {
        const char* search;
        std::vector<int> shown;
        int removedSoFar;
        int insertedSoFar;
    };
    // A run of neighbouring rows leaves or arrives in one change.
    for (const Step& step : {Step{"ledger", {42}, 1, 0}, Step{"", {42, 142, 420}, 1, 1}, Step{"  ", {42, 142, 420}, 1, 1}}) {
        SCOPED_TRACE(step.search);
        type(*window, QString::fromUtf8(step.search));
        EXPECT_EQ(shownIds(*window), step.shown);
        EXPECT_EQ(rows->rowCount(), static_cast<int>(step.shown.size()));
        EXPECT_EQ(removed.count(), step.removedSoFar);
        EXPECT_EQ(inserted.count(), step.insertedSoFar);
        EXPECT_EQ(resets.count(), 0);
        // Compares addresses: a card that had been destroyed and built again would look the same
        // but lose its state, such as an open menu.
        EXPECT_EQ(item(*window, "card-42"), ledgerCard) << "the card of a product still shown is kept";
    }
}

// Steps through switch, chips and search in one window, so each block starts from the filters the
// previous one left. In the statistics just the first number follows the filters; the other four
// describe the loaded list.
TEST_F(SoftwareCatalogViewTest, StatisticsCountTheWholeListAndChipsFollowConsumerReady)
{
    serveCatalogue();
    DorvaleApp app(setup());
    QQuickWindow* window = openInEnglish(app);
    ASSERT_NE(window, nullptr);

    // With consumer-ready on, three chips remain, among them the skills chip, although the skill
    // product 11 is filtered out. With it off all six appear, including those for extensions and
    // web apps, of which the list has none. The chips thus depend on the switch and not on the
    // products present.
    const QStringList chips{"runtimeChip-all", "runtimeChip-nativeApp", "runtimeChip-agentSkill",
                            "runtimeChip-vscodeExtension", "runtimeChip-cli", "runtimeChip-webApp"};
    // shown · consumer-ready · installable · total · updates, each pair unbroken
    EXPECT_EQ(QmlHarness::text(*window, "softwareStats"),
              "Showing\u00a03 · consumer\u2011ready\u00a03 · installable\u00a05 · total\u00a06 · updates\u00a01");
    // Five are installable because 9 has no bundle, and the one update is 142. The texts contain
    // no-break spaces and a non-breaking hyphen, so an expectation typed with ordinary ones would
    // fail while looking identical.
    EXPECT_EQ(visibleNames(*window->contentItem(), chips),
              (std::set<QString>{"runtimeChip-all", "runtimeChip-nativeApp", "runtimeChip-agentSkill"}));
    EXPECT_TRUE(item(*window, "runtimeChip-all")->property("highlighted").toBool());

    // Consumer-ready starts on, so this turns it off. It has to be off before the command-line
    // chip can be clicked, since that chip is hidden until then.
    toggle(*window, "filterConsumerReadyOnly");
    EXPECT_FALSE(window->property("showConsumerReadyOnly").toBool());
    EXPECT_EQ(visibleNames(*window->contentItem(), chips), std::set<QString>(chips.begin(), chips.end()));

    // cli, then cli again clears; cli then the skills chip leaves skills.
    click(item(*window, "runtimeChip-cli"));
    QmlHarness::settle();
    EXPECT_EQ(window->property("runtimeFilter").toString(), "cli");
    EXPECT_EQ(shownIds(*window), (std::vector<int>{7}));
    EXPECT_TRUE(item(*window, "runtimeChip-cli")->property("highlighted").toBool());
    EXPECT_FALSE(item(*window, "runtimeChip-all")->property("highlighted").toBool());
    // Clicking the active chip a second time empties runtimeFilter, which is the same state as
    // "all".
    click(item(*window, "runtimeChip-cli"));
    QmlHarness::settle();
    EXPECT_EQ(window->property("runtimeFilter").toString(), "");
    // Two different chips in a row: the second replaces the first, so the filter holds one runtime
    // at a time and never a combination.
    click(item(*window, "runtimeChip-cli"));
    click(item(*window, "runtimeChip-agentSkill"));
    QmlHarness::settle();
    EXPECT_EQ(window->property("runtimeFilter").toString(), "agentSkill");
    // Just product 11 is shown now, while consumer-ready stays 3 even though none of those three
    // passes the current filter.
    EXPECT_EQ(QmlHarness::text(*window, "softwareStats"),
              "Showing\u00a01 · consumer\u2011ready\u00a03 · installable\u00a05 · total\u00a06 · updates\u00a01");

    // Nothing passes: the notice, worded by the consumer-ready switch alone.
    type(*window, "nothing like this");
    EXPECT_TRUE(shows(*window, "softwareNoResults"));
    EXPECT_EQ(item(*window, "softwareGrid")->property("count").toInt(), 0) << "no card is left";
    EXPECT_EQ(item(*item(*window, "softwareNoResults"), "noticeTitle")->property("text").toString(),
              "No matching products");
    EXPECT_EQ(item(*item(*window, "softwareNoResults"), "noticeSymbol")->property("name").toString(), "tray");
    // The search still matches nothing, yet the title changes with the switch. The wording tells
    // which switch is on, not which filter emptied the list.
    toggle(*window, "filterConsumerReadyOnly");
    EXPECT_EQ(item(*item(*window, "softwareNoResults"), "noticeTitle")->property("text").toString(),
              "No consumer-ready products");
    EXPECT_EQ(QmlHarness::text(*window, "softwareStats"),
              "Showing\u00a00 · consumer\u2011ready\u00a03 · installable\u00a05 · total\u00a06 · updates\u00a01");
}

// Goes through both layouts in both languages, keeping a filter across each change of layout, and
// leaves screenshots named after the layout and language.
TEST_F(SoftwareCatalogViewTest, GridAndListShowTheSameFilteredProducts)
{
    serveCatalogue();
    DorvaleApp app(setup());
    QQuickWindow* window = openWindow(app);
    ASSERT_NE(window, nullptr);
    // A fixed size keeps the screenshots comparable between the two languages.
    window->resize(1000, 720);

    for (const char* language : {"ko", "en"}) {
        SCOPED_TRACE(language);
        ASSERT_TRUE(app.model().setLanguage(language));
        // The second pass starts with what the first left behind, the list layout and "42" in the
        // search, so the filters and the layout are put back at the top of the loop.
        window->setProperty("showConsumerReadyOnly", false);
        type(*window, "");
        click(item(*window, "viewModeGrid"));
        QmlHarness::settle();
        EXPECT_TRUE(shows(*window, "softwareGrid"));
        EXPECT_FALSE(shows(*window, "softwareList"));
        QmlHarness::screenshot(*window, std::string("apps-grid-") + language);

        click(item(*window, "viewModeList"));
        QmlHarness::settle();
        EXPECT_FALSE(shows(*window, "softwareGrid"));
        // Five of the six: with consumer-ready off, the installable switch is still at its
        // starting value and keeps product 9 out.
        EXPECT_EQ(item(*window, "softwareList")->property("count").toInt(), 5);
        QmlHarness::screenshot(*window, std::string("apps-list-") + language);

        // The text is typed while the list is showing and then counted in the grid, then in the
        // list again, so the filter has to live outside either layout.
        type(*window, "42");
        click(item(*window, "viewModeGrid"));
        QmlHarness::settle();
        EXPECT_EQ(item(*window, "softwareGrid")->property("count").toInt(), 3);
        click(item(*window, "viewModeList"));
        QmlHarness::settle();
        EXPECT_EQ(item(*window, "softwareList")->property("count").toInt(), 3);
        EXPECT_EQ(window->property("storeFilter").toString(), "42");
        EXPECT_FALSE(window->property("showConsumerReadyOnly").toBool());
    }
    // Leaving the section and coming back: the filters stay, the layout is grid again.
    click(item(*window, "sidebar-account"));
    click(item(*window, "sidebar-apps"));
    QmlHarness::settle();
    EXPECT_TRUE(shows(*window, "softwareGrid"));
    EXPECT_EQ(item(*window, "searchField")->property("text").toString(), "42");
}

// No signIn() here, so the library load fails in the model before any product arrives. The banner
// and the sync issue are separate items and both have to be up at once, each with its own way to
// the account section.
TEST_F(SoftwareCatalogViewTest, AGuestSeesTheBannerAndTheNotSignedInSyncIssue)
{
    DorvaleApp app(setup());
    QQuickWindow* window = openInEnglish(app);
    ASSERT_NE(window, nullptr);

    // The pane's own load fails for want of a sign-in, and the window's signed-out
    // refresh does not wipe that: the first sight is the sync issue, not the empty state.
    settle(app.model());
    EXPECT_TRUE(shows(*window, "guestBanner"));
    EXPECT_TRUE(shows(*window, "guestBannerSymbol"));
    EXPECT_EQ(item(*window, "guestBannerSymbol")->property("name").toString(),
              "person.crop.circle.badge.exclamationmark");
    // Fatal, because the description check further down dereferences this error.
    ASSERT_TRUE(app.model().softwareError().has_value());
    ASSERT_TRUE(shows(*window, "syncIssue"));
    // A reload without a sign-in fails again, and the pane must come back to the same issue and
    // not fall through to the empty state.
    click(item(*window, "syncIssueReload"));
    settle(app.model());
    ASSERT_TRUE(shows(*window, "syncIssue"));
    EXPECT_FALSE(shows(*window, "softwareEmpty"));
    EXPECT_TRUE(shows(*window, "guestBanner"));
    QQuickItem* notice = item(*window, "syncIssueNotice");
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(item(*notice, "noticeTitle")->property("text").toString(), "Not signed in");
    EXPECT_TRUE(item(*notice, "noticeSymbol")->isVisible());
    EXPECT_EQ(item(*notice, "noticeSymbol")->property("name").toString(), "person.crop.circle.badge.questionmark");
    // The title is fixed wording, but the description is the model's own error text, so it is
    // compared with the model and not with a literal.
    EXPECT_EQ(item(*notice, "noticeDescription")->property("text").toString(),
              QString::fromStdString(*app.model().softwareError()));
    QmlHarness::screenshot(*window, "apps-guest-en");

    for (const char* button : {"guestBannerGoAccount", "syncIssueGoAccount"}) {
        SCOPED_TRACE(button);
        // The button clicked in the previous pass left the window on the account section, so each
        // pass goes back to the apps first.
        click(item(*window, "sidebar-apps"));
        QmlHarness::settle();
        click(item(*window, button));
        QmlHarness::settle();
        EXPECT_EQ(window->property("section").toString(), "account");
        // Lets the work started by this visit finish, so the next pass does not begin while a load
        // is still running.
        settle(app.model());
    }
}

// Signed in, but the store answers 503. Together with the guest's test this shows that the banner
// depends on the sign-in, while the sync issue depends on a failed load with nothing to show.
TEST_F(SoftwareCatalogViewTest, ASignedInBuyerWhoseLoadFailedSeesTheSyncIssueWithoutTheBanner)
{
    signIn();
    // The failing reply has to be in place before the app exists, since the pane's first load is
    // the one meant to meet it.
    m_server.reply("GET", "/api/library", TestSupport::ScriptedReply{.status = 503, .body = "busy"});
    DorvaleApp app(setup());
    QQuickWindow* window = openInEnglish(app);
    ASSERT_NE(window, nullptr);

    EXPECT_FALSE(shows(*window, "guestBanner"));
    ASSERT_TRUE(shows(*window, "syncIssue"));
    EXPECT_EQ(item(*item(*window, "syncIssueNotice"), "noticeTitle")->property("text").toString(),
              "Could not load your products");
    EXPECT_EQ(item(*item(*window, "syncIssueNotice"), "noticeSymbol")->property("name").toString(),
              "exclamationmark.triangle");

    // A reload with products turns the sync issue into the catalogue.
    serveProducts({{42, "Ledger"}});
    click(item(*window, "syncIssueReload"));
    settle(app.model());
    EXPECT_FALSE(shows(*window, "syncIssue"));
    EXPECT_TRUE(shows(*window, "softwareCatalog"));
    // A later failure keeps the catalogue.
    m_server.reply("GET", "/api/library", TestSupport::ScriptedReply{.status = 503, .body = "busy"});
    app.model().refreshSoftwareLibrary();
    settle(app.model());
    // The error is set in the model, yet the issue stays hidden because product 42 is still
    // listed. A failed refresh must not take away what the user already had.
    EXPECT_TRUE(app.model().softwareError().has_value());
    EXPECT_TRUE(shows(*window, "softwareCatalog"));
    EXPECT_FALSE(shows(*window, "syncIssue"));
}

// Checks the same four product states as a card, as the card's menu and as a row, then follows the
// delete and details actions through the window's properties. The part sets are compared exactly,
// so a button too many fails just like a missing one.
TEST_F(SoftwareCatalogViewTest, CardsAndRowsOfferWhatTheProductsStateAllows)
{
    serveCatalogue();
    DorvaleApp app(setup());
    QQuickWindow* window = openWindow(app);
    ASSERT_NE(window, nullptr);
    window->resize(1100, 900);
    // Both filters have to be off, or the cards for 9 (no bundle) and 7 (a CLI) would not be there
    // to look up.
    window->setProperty("showConsumerReadyOnly", false);
    window->setProperty("showInstallableOnly", false);
    QmlHarness::settle();

    // cardProgress and rowProgress are listed though no case expects them: a product that wrongly
    // looks busy then fails the comparison.
    const QStringList cardParts{"card-install", "card-open", "card-update", "cardNoBundle", "cardProgress"};
    const QStringList menuParts{"cardMenu-details", "cardMenu-open", "cardMenu-update", "cardMenu-delete"};
    const QStringList rowParts{"row-details", "row-install", "row-open", "row-update", "row-delete", "rowNoBundle",
                               "rowProgress"};
    struct Case {
        int id;
        const char* what;
        std::set<QString> card;
        std::set<QString> menu;
        std::set<QString> row;
    };
    // Install or its "no bundle" notice is offered until a product is installed, open and delete
    // afterwards. Update joins them, without replacing open, when the installed version is
    // outdated.
    const std::vector<Case> cases{
        {42, "not installed with a bundle", {"card-install"}, {"cardMenu-details"}, {"row-details", "row-install"}},
        {9, "no bundle", {"cardNoBundle"}, {"cardMenu-details"}, {"row-details", "rowNoBundle"}},
        {7, "installed", {"card-open"}, {"cardMenu-details", "cardMenu-open", "cardMenu-delete"},
         {"row-details", "row-open", "row-delete"}},
        {142, "update with a bundle", {"card-update", "card-open"},
         {"cardMenu-details", "cardMenu-open", "cardMenu-update", "cardMenu-delete"},
         {"row-details", "row-open", "row-update", "row-delete"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        QQuickItem* card = item(*window, QStringLiteral("card-%1").arg(test.id));
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(visibleNames(*card, cardParts), test.card);
        QMetaObject::invokeMethod(card, "showMenu");
        QmlHarness::settle();
        // The menu is found as a QObject child because a Qt Quick popup is not itself an item. Its
        // entries are drawn in the window's overlay, so the next check searches the whole window
        // and not the card.
        QObject* menu = card->findChild<QObject*>("cardMenu");
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(visibleNames(*window->contentItem(), menuParts), test.menu);
        // Closed before the next card's turn, as the search covers the whole window and entries of
        // a menu left open would count for that card too.
        QMetaObject::invokeMethod(menu, "close");
        QmlHarness::settle();
    }
    // The update's first button is the prominent one, open beside it.
    QQuickItem* outdated = item(*window, "card-142");
    EXPECT_TRUE(item(*outdated, "card-update")->property("highlighted").toBool());
    // This test opens its window without choosing a language, so English has to be set before any
    // wording is compared.
    ASSERT_TRUE(app.model().setLanguage("en"));
    EXPECT_EQ(app.model().productActionLabel("update", "Notes"), "Update Notes");

    click(item(*window, "viewModeList"));
    QmlHarness::settle();
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        QQuickItem* row = item(*window, QStringLiteral("row-%1").arg(test.id));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(visibleNames(*row, rowParts), test.row);
    }
    ASSERT_TRUE(app.model().setLanguage("en"));
    QmlHarness::settle();
    // The runtime is dropped together with its separator when a product has none: 142 reads "#142
    // · native · mac", 42 just "#42 · mac".
    EXPECT_EQ(item(*item(*window, "row-142"), "rowIdLine")->property("text").toString(), "#142 · native · mac");
    EXPECT_EQ(item(*item(*window, "row-42"), "rowIdLine")->property("text").toString(), "#42 · mac");
    EXPECT_TRUE(item(*item(*window, "row-7"), "devChip")->isVisible()) << "a CLI is not on the consumer shelf";

    // Delete only asks; cancelling leaves everything as it was.
    click(item(*item(*window, "row-7"), "row-delete"));
    QmlHarness::settle();
    // The pending question is a window property holding the product, and the dialog's visibility
    // goes with it. Cancelling must set it back to null, not merely hide the dialog.
    EXPECT_EQ(window->property("confirmUninstallSoftware").toMap().value("productId").toInt(), 7);
    EXPECT_TRUE(QmlHarness::find(*window, "deleteAppDialog")->property("visible").toBool());
    EXPECT_EQ(item(*window, "deleteAppMessage")->property("text").toString(), "Shovel");
    click(item(*window, "deleteAppCancel"));
    QmlHarness::settle();
    EXPECT_TRUE(window->property("confirmUninstallSoftware").isNull());
    EXPECT_FALSE(QmlHarness::find(*window, "deleteAppDialog")->property("visible").toBool());

    // Details and a tap on the row's information open the sheet; closing it clears it.
    click(item(*item(*window, "row-42"), "row-details"));
    QmlHarness::settle();
    EXPECT_EQ(window->property("detailProductId").toInt(), 42);
    EXPECT_TRUE(QmlHarness::find(*window, "productDetailSheet")->property("visible").toBool());
    click(item(*window, "detailCloseButton"));
    QmlHarness::settle();
    EXPECT_TRUE(window->property("detailProductId").isNull());
}

// Coming on screen, the pane loads what it lacks: with products listed only their
// pictures (the list is not loaded again), with none exactly one list load.
TEST_F(SoftwareCatalogViewTest, ThePaneLoadsTheListOnlyWhenItHasNone)
{
    signIn();
    serveProducts({{42, "Ledger"}});
    DorvaleApp app(setup());
    QQuickWindow* window = openInEnglish(app);
    ASSERT_NE(window, nullptr);
    // The load made on opening has to be over before the spy is created, or it would be counted as
    // a reload.
    settle(app.model());
    // Picture look-ups ask the store's library too: count the list loads the model applies.
    QSignalSpy listLoads(&app.model(), &AppModel::softwareProductsLoaded);
    for (const bool empty : {false, true}) {
        SCOPED_TRACE(empty ? "no products" : "products listed");
        if (empty) {
            // The emptied list has to reach the model while the pane is still showing. The refresh
            // is settled here, so it lands before the count is taken and is not mistaken for the
            // pane's own load.
            serveProducts({});
            app.model().refreshSoftwareLibrary();
            settle(app.model());
        }
        ASSERT_TRUE(shows(*window, empty ? "softwareEmpty" : "softwareCatalog"));
        click(item(*window, "sidebar-account"));
        settle(app.model());
        const qsizetype before = listLoads.count();
        click(item(*window, "sidebar-apps"));
        ASSERT_TRUE(QmlHarness::waitFor([&] { return shows(*window, "softwarePane"); }));
        // With products listed there is no load to wait for, so just the empty case waits. The
        // count is compared after the settle below in both cases, which also catches a second,
        // unwanted load.
        if (empty) {
            ASSERT_TRUE(QmlHarness::waitFor([&] { return listLoads.count() > before; }, 60000));
        }
        // The pane's load is deferred to the next turn of the event loop: let it run.
        settle(app.model());
        EXPECT_EQ(listLoads.count(), before + (empty ? 1 : 0));
    }
}
