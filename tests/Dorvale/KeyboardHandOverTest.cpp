// Where the keyboard goes when what holds it leaves the screen or is built anew, driven
// by real keys and clicks in the smallest window, in English and Korean: a form hidden
// by a sign-in, an updated row, the layout toggle, the delete question, and the cards
// and rows that the views reuse.

#include "FocusAudit.h"
#include "WindowInputFixture.h"
#include "WindowLayout.h"

#include "HeardEvents.h"
#include "HubFixture.h"
#include "QmlHarness.h"

#include <QGuiApplication>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace Dorvale;
using namespace DorvaleTest;
using TestSupport::ScriptedReply;

namespace {

class KeyboardHandOverTest : public WindowInputFixture, public ::testing::WithParamInterface<WindowLayout> {
protected:
    static QQuickItem* item(QQuickWindow& window, const QString& name) { return HubFixture::item(window, name); }
    /// Whether the keyboard is on `control`, drawn, with its ring.
    static bool ringedOn(QQuickWindow& window, const QQuickItem* control)
    {
        const QQuickItem* focused = window.activeFocusItem();
        return focused != nullptr && focused == control && drawn(focused) && focused->property("visualFocus").toBool();
    }
    static void type(QQuickWindow& window, const char* letters)
    {
        for (const char* letter = letters; *letter != '\0'; ++letter) {
            QTest::keyClick(&window, *letter);
        }
        QmlHarness::settle();
    }
    /// The product ("card-3", "row-3") whose card or row holds the keyboard, or "".
    static QString entryWithKeyboard(QQuickWindow& window, const QString& prefix)
    {
        for (const QQuickItem* at = window.activeFocusItem(); at != nullptr; at = at->parentItem()) {
            const QString name = at->objectName();
            if (name.startsWith(prefix) && name.size() > prefix.size() && name.at(prefix.size()).isDigit()) {
                return name;
            }
        }
        return {};
    }
    /// Reused cards and rows shuffled: a search, a runtime chip, a filter and a resize,
    /// each undone.
    static void shuffle(QQuickWindow& window)
    {
        clickOn(window, item(window, "searchField"));
        type(window, "7");
        press(window, Qt::Key_Backspace);
        clickOn(window, item(window, "runtimeChip-cli"));
        clickOn(window, item(window, "runtimeChip-all"));
        clickOn(window, item(window, "filterInstallableOnly"));
        clickOn(window, item(window, "filterInstallableOnly"));
        const QSize size = window.size();
        window.resize(1280, 800);
        QmlHarness::settle();
        window.resize(size);
        QmlHarness::settle();
    }
    /// A signed-in hub in the case's size and language.
    QQuickWindow* openInLayout(DorvaleApp& app)
    {
        return openSignedInHub(app, GetParam().width, GetParam().height, GetParam().language);
    }
    /// The hub in the case's layout with products 1 and 2 installed from their cards by
    /// keys; null when either step failed.
    QQuickWindow* openWithBothInstalled(DorvaleApp& app)
    {
        QQuickWindow* window = openInLayout(app);
        if (window == nullptr) {
            return nullptr;
        }
        for (const int productId : {1, 2}) {
            part(*window, "card-" + QString::number(productId), "card-install")->forceActiveFocus(Qt::TabFocusReason);
            press(*window, Qt::Key_Space);
            settleHub(app.model());
        }
        return app.model().lastActionLog() == "✓ install product 2" ? window : nullptr;
    }
    [[nodiscard]] std::string shot(const std::string& name) const
    {
        return name + "-" + GetParam().language + "-" + std::to_string(GetParam().width);
    }
};

}  // namespace

// The sign-in form gives way to the signed-in actions: the keyboard goes to the first of
// them that does no harm, ringed, never to Sign out. A second press right after the sign-in
// (a double Return, or Space after a click on Sign in) opens the store site and keeps the
// person signed in; keys typed next reach no hidden field; Sign out takes a press of its own.
TEST_P(KeyboardHandOverTest, ASecondPressAfterASignInKeepsThePersonSignedIn)
{
    serveInstallable(1);
    m_server.reply("POST", "/api/cli/login", ScriptedReply{.body = R"({"account_token":"mailed"})"});
    const struct {
        const char* how;
        bool byClick;
        Qt::Key again;
    } cases[] = {{"by-keys", false, Qt::Key_Return}, {"by-click", true, Qt::Key_Space}};
    for (const auto& signIn : cases) {
        SCOPED_TRACE(signIn.how);
        DorvaleApp app(setup());
        AppModel& model = app.model();
        QQuickWindow* window = openHub(app, GetParam().width, GetParam().height, GetParam().language);
        ASSERT_NE(window, nullptr);
        clickOn(*window, item(*window, "sidebar-account"));
        settleHub(model);
        // The form goes once the person is signed in.
        const QPointer<QQuickItem> password = item(*window, "accountPassword");
        ASSERT_NE(password.data(), nullptr);
        const std::size_t logins = m_server.requests("/api/cli/login").size();

        // In the smallest window the form lies below the fold: the keyboard brings it into view.
        item(*window, "accountEmail")->forceActiveFocus(Qt::TabFocusReason);
        type(*window, "a@b.c");
        press(*window, Qt::Key_Tab);
        ASSERT_EQ(window->activeFocusItem(), password.data());
        type(*window, "pw");
        if (signIn.byClick) {
            // Sign in brought into view by the keyboard, then clicked from the password field.
            press(*window, Qt::Key_Tab);
            press(*window, Qt::Key_Backtab, Qt::ShiftModifier);
            ASSERT_EQ(window->activeFocusItem(), password.data());
            clickOn(*window, item(*window, "accountSignIn"));
        } else {
            press(*window, Qt::Key_Return);
        }
        settleHub(model);
        ASSERT_EQ(m_server.requests("/api/cli/login").size(), logins + 1);
        ASSERT_TRUE(HubFixture::shows(*window, "accountSignedInActions"));
        ASSERT_TRUE(password.isNull() || !password->isVisible());

        const auto onOpenWeb = [&] { return ringedOn(*window, item(*window, "accountOpenWeb")); };
        EXPECT_TRUE(QmlHarness::waitFor(onOpenWeb)) << "the keyboard is on " << focusName(*window).toStdString();
        if (GetParam().width == 720) {
            QmlHarness::screenshot(*window, shot(std::string("account-after-sign-in-") + signIn.how));
        }
        // Typed and pressed where the keyboard is now: no hidden field takes them, no
        // sign-in starts, and the person stays signed in.
        type(*window, "zz");
        press(*window, signIn.again);
        settleHub(model);
        EXPECT_TRUE(QmlHarness::waitFor([&] { return m_workspace.openedSoFar().size() == 1; }))
            << "the second press opened nothing";
        EXPECT_TRUE(HubFixture::shows(*window, "accountSignedInActions")) << "the second press signed out";
        EXPECT_EQ(model.passwordField(), "");
        EXPECT_EQ(m_server.requests("/api/cli/login").size(), logins + 1);
        EXPECT_TRUE(onOpenWeb());

        m_workspace.opened.clear();
        if (!HubFixture::shows(*window, "accountSignedInActions")) {
            continue;  // signed out already: failed above
        }
        // Sign out, reached and pressed on purpose, still signs out.
        press(*window, Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_TRUE(ringedOn(*window, item(*window, "accountSignOut")));
        press(*window, signIn.again);
        settleHub(model);
        EXPECT_TRUE(QmlHarness::waitFor([&] { return HubFixture::shows(*window, "accountSignedOutForms"); }));
    }
}

// Whatever pane is shown, the keeper knows its destructive buttons (Sign out, Delete) by
// what they do and hands the keyboard to none of them; every other button may take it.
TEST_P(KeyboardHandOverTest, NoPaneHandsTheKeyboardToADestructiveButton)
{
    serveInstallable(2);
    DorvaleApp app(setup());
    AppModel& model = app.model();
    QQuickWindow* window = openWithBothInstalled(app);
    ASSERT_NE(window, nullptr);
    const struct {
        const char* section;
        const char* view;
    } panes[] = {{"sidebar-account", nullptr}, {"sidebar-apps", "viewModeList"}};
    for (const auto& pane : panes) {
        SCOPED_TRACE(pane.section);
        clickOn(*window, item(*window, pane.section));
        if (pane.view != nullptr) {
            clickOn(*window, item(*window, pane.view));
        }
        settleHub(model);
        EXPECT_EQ(HubFixture::keeperMisjudgements(*window, model).join("\n").toStdString(), "");
    }
}

// An Update by keys: the keyboard goes to the next row's Update, and when no row is
// left to the first control drawn, never to the list itself.
TEST_P(KeyboardHandOverTest, AnUpdateByKeysLeavesTheKeyboardOnTheNextRowsUpdate)
{
    serveInstallable(2);
    DorvaleApp app(setup());
    AppModel& model = app.model();
    QQuickWindow* window = openWithBothInstalled(app);
    ASSERT_NE(window, nullptr);
    // The store offers newer bundles of both.
    std::vector<std::string> newer;
    for (const int id : {1, 2}) {
        newer.push_back(SoftwareStoreFixture::item(id, "Product " + std::to_string(id), serveBundle(id, "v2")));
    }
    serveCatalogue(newer);
    clickOn(*window, item(*window, "refreshButton"));
    settleHub(model);
    clickOn(*window, item(*window, "sidebar-updates"));
    settleHub(model);

    part(*window, "updates-store-1", "storeUpdate")->forceActiveFocus(Qt::TabFocusReason);
    press(*window, Qt::Key_Space);
    settleHub(model);
    ASSERT_EQ(model.lastActionLog(), "✓ update product 1");
    ASSERT_FALSE(HubFixture::shows(*window, "updates-store-1"));
    EXPECT_TRUE(QmlHarness::waitFor([&] { return ringedOn(*window, part(*window, "updates-store-2", "storeUpdate")); }))
        << "the keyboard is on " << focusName(*window).toStdString();

    press(*window, Qt::Key_Space);
    settleHub(model);
    ASSERT_EQ(model.lastActionLog(), "✓ update product 2");
    ASSERT_TRUE(HubFixture::shows(*window, "updatesEmpty"));
    EXPECT_TRUE(QmlHarness::waitFor([&] {
        const QQuickItem* focused = window->activeFocusItem();
        return focused != nullptr && drawn(focused) && focused->activeFocusOnTab() && ringedOn(*window, focused);
    })) << "the keyboard is on " << focusName(*window).toStdString();
}

// The layout toggle keeps the keyboard when the view it chose is built, by key or by
// click, and the toggle already on stays on.
TEST_P(KeyboardHandOverTest, TheLayoutToggleKeepsTheKeyboardAndOneSideOn)
{
    serveInstallable(2);
    DorvaleApp app(setup());
    QQuickWindow* window = openInLayout(app);
    ASSERT_NE(window, nullptr);
    const auto onlyOn = [&](const char* on, const char* off) {
        return item(*window, on)->property("checked").toBool() && !item(*window, off)->property("checked").toBool();
    };
    struct Step {
        const char* toggle;
        const char* other;
        bool byKey;
        const char* view;
    };
    const Step steps[] = {
        {"viewModeList", "viewModeGrid", true, "softwareList"},  {"viewModeList", "viewModeGrid", true, "softwareList"},
        {"viewModeGrid", "viewModeList", false, "softwareGrid"}, {"viewModeGrid", "viewModeList", false, "softwareGrid"},
        {"viewModeList", "viewModeGrid", false, "softwareList"}, {"viewModeGrid", "viewModeList", true, "softwareGrid"},
    };
    int number = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(std::to_string(++number) + (step.byKey ? " by key on " : " by click on ") + step.toggle);
        if (step.byKey) {
            if (focusName(*window) != step.toggle) {
                item(*window, step.toggle)->forceActiveFocus(Qt::TabFocusReason);
            }
            press(*window, Qt::Key_Space);
        } else {
            clickOn(*window, item(*window, step.toggle));
        }
        ASSERT_TRUE(HubFixture::shows(*window, step.view));
        EXPECT_TRUE(QmlHarness::waitFor([&] { return focusName(*window) == step.toggle; }))
            << "the keyboard is on " << focusName(*window).toStdString();
        EXPECT_EQ(window->activeFocusItem()->property("visualFocus").toBool(), step.byKey);
        EXPECT_TRUE(onlyOn(step.toggle, step.other));
    }
}

// The delete question opens on Cancel each time, ringed, whichever answer was used the
// time before: Return right after opening it deletes nothing.
TEST_P(KeyboardHandOverTest, TheDeleteQuestionOpensOnTheSafeAnswerEachTime)
{
    serveInstallable(2);
    DorvaleApp app(setup());
    AppModel& model = app.model();
    QQuickWindow* window = openWithBothInstalled(app);
    ASSERT_NE(window, nullptr);
    const auto askToDelete = [&](const QString& card) {
        item(*window, card)->forceActiveFocus(Qt::TabFocusReason);
        press(*window, Qt::Key_Menu);
        for (int step = 0; step < 3; ++step) {
            press(*window, Qt::Key_Down);
        }
        press(*window, Qt::Key_Return);
        return QmlHarness::waitFor([&] { return HubFixture::shows(*window, "deleteAppConfirm"); });
    };

    ASSERT_TRUE(askToDelete("card-1"));
    EXPECT_TRUE(QmlHarness::waitFor([&] { return ringedOn(*window, item(*window, "deleteAppCancel")); }))
        << "the keyboard is on " << focusName(*window).toStdString();
    for (int step = 0; step < 4 && focusName(*window) != "deleteAppConfirm"; ++step) {
        press(*window, Qt::Key_Tab);
    }
    ASSERT_EQ(focusName(*window), "deleteAppConfirm");
    press(*window, Qt::Key_Return);
    settleHub(model);
    ASSERT_EQ(model.lastActionLog(), "✓ uninstall product 1");

    ASSERT_TRUE(askToDelete("card-2"));
    EXPECT_TRUE(QmlHarness::waitFor([&] { return ringedOn(*window, item(*window, "deleteAppCancel")); }))
        << "the keyboard is on " << focusName(*window).toStdString();
    press(*window, Qt::Key_Return);
    settleHub(model);
    EXPECT_FALSE(HubFixture::shows(*window, "deleteAppConfirm"));
    EXPECT_EQ(model.lastActionLog(), "✓ uninstall product 1") << "nothing more was deleted";
}

// After the views reused their cards and rows, Tab goes through the products in the
// order they are drawn, in the grid and in the list.
TEST_P(KeyboardHandOverTest, TabFollowsTheProductsInTheOrderTheyAreDrawn)
{
    serveInstallable(10);
    for (const char* view : {"grid", "list"}) {
        SCOPED_TRACE(view);
        const bool grid = std::string(view) == "grid";
        const QString prefix = grid ? "card-" : "row-";
        DorvaleApp app(setup());
        QQuickWindow* window = openInLayout(app);
        ASSERT_NE(window, nullptr);
        if (!grid) {
            clickOn(*window, item(*window, "viewModeList"));
        }
        shuffle(*window);

        // From the search field, once through every product.
        QObject* rows = QmlHarness::find(*window, "softwareRows");
        ASSERT_NE(rows, nullptr);
        QStringList drawnOrder;
        for (const QVariant& id : rows->property("productIds").toList()) {
            drawnOrder << prefix + id.toString();
        }
        ASSERT_EQ(drawnOrder.size(), 10);
        item(*window, "searchField")->forceActiveFocus(Qt::TabFocusReason);
        QStringList walked;
        for (int step = 0; step < 80 && walked.size() < drawnOrder.size(); ++step) {
            press(*window, Qt::Key_Tab);
            const QString entry = entryWithKeyboard(*window, prefix);
            if (!entry.isEmpty() && (walked.isEmpty() || walked.back() != entry)) {
                walked << entry;
            }
        }
        EXPECT_EQ(walked.join(", ").toStdString(), drawnOrder.join(", ").toStdString());
    }
}

// Up and Down move between the list's rows, as the arrows move between the grid's cards.
TEST_P(KeyboardHandOverTest, UpAndDownMoveBetweenTheListsRows)
{
    serveInstallable(3);
    DorvaleApp app(setup());
    QQuickWindow* window = openInLayout(app);
    ASSERT_NE(window, nullptr);
    clickOn(*window, item(*window, "viewModeList"));
    part(*window, "row-1", "row-install")->forceActiveFocus(Qt::TabFocusReason);
    const struct {
        Qt::Key key;
        const char* row;
    } steps[] = {{Qt::Key_Down, "row-2"}, {Qt::Key_Down, "row-3"}, {Qt::Key_Down, "row-3"}, {Qt::Key_Up, "row-2"},
                 {Qt::Key_Up, "row-1"}, {Qt::Key_Up, "row-1"}};
    for (const auto& step : steps) {
        press(*window, step.key);
        EXPECT_EQ(entryWithKeyboard(*window, "row-"), step.row);
        EXPECT_TRUE(drawn(window->activeFocusItem()));
    }
}

// A Delete from a list row that deletes nothing, answered by keys (Cancel, Escape): the
// keyboard goes to a harmless control of that row, ringed, never back to its Delete, so
// the next Return does not ask again.
TEST_P(KeyboardHandOverTest, ADeleteThatDeletesNothingLeavesTheKeyboardOnAHarmlessControl)
{
    serveInstallable(2);
    DorvaleApp app(setup());
    AppModel& model = app.model();
    QQuickWindow* window = openWithBothInstalled(app);
    ASSERT_NE(window, nullptr);
    clickOn(*window, item(*window, "viewModeList"));
    settleHub(model);
    for (const Qt::Key answer : {Qt::Key_Return, Qt::Key_Escape}) {
        SCOPED_TRACE(answer == Qt::Key_Return ? "Cancel" : "Escape");
        part(*window, "row-1", "row-delete")->forceActiveFocus(Qt::TabFocusReason);
        press(*window, Qt::Key_Return);
        ASSERT_TRUE(QmlHarness::waitFor([&] { return focusName(*window) == "deleteAppCancel"; }));
        press(*window, answer);
        settleHub(model);
        ASSERT_FALSE(HubFixture::shows(*window, "deleteAppConfirm"));
        const auto harmless = [&] {
            const QQuickItem* focused = window->activeFocusItem();
            return focused != nullptr && focused != part(*window, "row-1", "row-delete") && drawn(focused)
                   && focused->property("visualFocus").toBool()
                   && entryWithKeyboard(*window, "row-") == QStringLiteral("row-1");
        };
        EXPECT_TRUE(QmlHarness::waitFor(harmless)) << "the keyboard is on " << focusName(*window).toStdString();
        EXPECT_EQ(HubFixture::keeperMisjudgements(*window, model).join("\n").toStdString(), "");
        // The next Return acts on that harmless control: no question comes back.
        SCOPED_TRACE(focusName(*window).toStdString());
        press(*window, Qt::Key_Return);
        settleHub(model);
        EXPECT_FALSE(HubFixture::shows(*window, "deleteAppConfirm"));
        window->requestActivate();
        QmlHarness::settle();
    }
    EXPECT_NE(part(*window, "row-1", "row-delete"), nullptr) << "nothing was deleted";
}

// The sheet's own window (in the smallest hub) and Settings each open with the keyboard on
// their first control, ringed, and a listening reader is told which control it is.
TEST_P(KeyboardHandOverTest, EachNewWindowOpensWithTheKeyboardOnItsFirstControl)
{
    serveInstallable(1);
    DorvaleApp app(setup());
    AppModel& model = app.model();
    QQuickWindow* hub = openInLayout(app);
    ASSERT_NE(hub, nullptr);
    hub->requestActivate();
    QmlHarness::settle();
    const struct {
        const char* window;
        std::function<void()> open;
        QStringList first;  ///< the window's first control as it opens
        bool listened;
    } cases[] = {
        // The sheet's first control is its Close button while it loads, Install once loaded.
        {"productDetailWindow",
         [&] {
             item(*hub, "card-1")->forceActiveFocus(Qt::TabFocusReason);
             press(*hub, Qt::Key_Return);
         },
         {"detailCloseButton", "detailAction-install"},
         true},
        {"settingsWindow", [&] { press(*hub, Qt::Key_Comma, Qt::ControlModifier); }, {"languagePicker"}, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.window);
        // Heard in the sheet's window; Settings is not listened to, as Qt 6.4 loses memory
        // for checkable controls that Settings makes while a reader listens.
        std::optional<HeardEvents> told;
        if (test.listened) {
            told.emplace();
        }
        test.open();
        QQuickWindow* opened = nullptr;
        ASSERT_TRUE(QmlHarness::waitFor([&] {
            opened = shownWindow(test.window);
            return opened != nullptr && QGuiApplication::focusWindow() == opened;
        }));
        settleHub(model);
        const auto onAControl = [&] {
            const QQuickItem* focused = opened->activeFocusItem();
            return focused != nullptr && focused != opened->contentItem() && drawn(focused)
                   && focused->property("visualFocus").toBool()
                   && focused->property("activeFocusOnTab").toBool();
        };
        ASSERT_TRUE(QmlHarness::waitFor(onAControl)) << "the keyboard is on " << focusName(*opened).toStdString();
        QQuickItem* first = opened->activeFocusItem();
        EXPECT_TRUE(test.first.contains(focusName(*opened))) << focusName(*opened).toStdString();
        if (told) {
            bool heard = false;
            for (const HeardEvents::Event& event : told->events(QAccessible::Focus)) {
                heard = heard || event.object == first;
            }
            EXPECT_TRUE(heard) << "no focus event for " << focusName(*opened).toStdString();
        }
        if (opened->objectName() == "productDetailWindow") {
            press(*opened, Qt::Key_Escape);
            ASSERT_TRUE(QmlHarness::waitFor([&] { return shownWindow(test.window) == nullptr; }));
        }
    }
}

// The detail sheet opened from a card or a list row, by keys and by a click, in a hub with
// room for it and in its own window beside the smallest hub: once Escape closes it, the
// keyboard is back, ringed, on the card or on the row's Details, whatever held it before.
TEST_P(KeyboardHandOverTest, TheKeyboardComesBackToWhatOpenedTheDetailSheet)
{
    serveInstallable(3);
    DorvaleApp app(setup());
    AppModel& model = app.model();
    QQuickWindow* hub = openInLayout(app);
    ASSERT_NE(hub, nullptr);
    hub->requestActivate();
    QmlHarness::settle();
    const struct {
        const char* view;
        const char* opener;  ///< in product 2's card or row: what takes the keyboard back
        const char* clicked;  ///< in product 2's card or row: where a click opens the sheet
    } views[] = {{"viewModeGrid", "card-2", "cardName"}, {"viewModeList", "row-details", "rowName"}};
    const QSize sizes[] = {{GetParam().width, GetParam().height}, {1280, 800}};
    for (const QSize& size : sizes) {
        hub->resize(size);
        settleHub(model);
        const bool ownWindow = size.width() == 720;
        for (const auto& view : views) {
            clickOn(*hub, item(*hub, view.view));
            settleHub(model);
            const QString entry = std::string(view.view) == "viewModeGrid" ? "card-2" : "row-2";
            for (const bool byKeys : {true, false}) {
                SCOPED_TRACE(std::to_string(size.width()) + " " + view.view + (byKeys ? " by keys" : " by a click"));
                // Brought into view by the keyboard; opened by keys there, or by a click
                // while the keyboard is on the other product beside it.
                const QString other = entry.left(entry.indexOf('-') + 1) + "1";
                const auto opener = [&](const QString& product) {
                    return product.startsWith("card-") ? item(*hub, product) : part(*hub, product, view.opener);
                };
                ASSERT_NE(opener(entry), nullptr);
                opener(entry)->forceActiveFocus(Qt::TabFocusReason);
                QmlHarness::settle();
                if (byKeys) {
                    press(*hub, Qt::Key_Return);
                } else {
                    opener(other)->forceActiveFocus(Qt::TabFocusReason);
                    QmlHarness::settle();
                    QQuickItem* clicked = part(*hub, entry, view.clicked);
                    ASSERT_NE(clicked, nullptr);
                    const QPointF at = clicked->mapToScene(QPointF(clicked->width() / 2, clicked->height() / 2));
                    ASSERT_TRUE(QRectF(0, 0, hub->width(), hub->height()).contains(at));
                    clickOn(*hub, clicked);
                }
                QQuickWindow* sheet = hub;
                if (ownWindow) {
                    ASSERT_TRUE(QmlHarness::waitFor([&] {
                        sheet = shownWindow("productDetailWindow");
                        return sheet != nullptr && QGuiApplication::focusWindow() == sheet;
                    }));
                } else {
                    ASSERT_TRUE(QmlHarness::waitFor(
                        [&] { return QmlHarness::find(*hub, "productDetailSheet")->property("opened").toBool(); }));
                }
                ASSERT_TRUE(QmlHarness::waitFor([&] {
                    return QStringList{"detailCloseButton", "detailAction-update", "detailAction-install"}.contains(
                        focusName(*sheet));
                })) << "the sheet did not take the keyboard: " << focusName(*sheet).toStdString();
                settleHub(model);

                press(*sheet, Qt::Key_Escape);
                ASSERT_TRUE(QmlHarness::waitFor([&] { return hub->property("detailProductId").isNull(); }));
                ASSERT_TRUE(QmlHarness::waitFor([&] { return QGuiApplication::focusWindow() == hub; }));
                const auto onOpener = [&] {
                    QQuickItem* focused = hub->activeFocusItem();
                    return focused != nullptr && drawn(focused) && focusName(*hub) == view.opener
                           && entryWithKeyboard(*hub, entry.left(entry.indexOf('-') + 1)) == entry
                           && focusRingShown(*hub, *focused);
                };
                EXPECT_TRUE(QmlHarness::waitFor(onOpener)) << "the keyboard is on " << focusName(*hub).toStdString()
                                                           << " in " << entryWithKeyboard(*hub, "card-").toStdString()
                                                           << entryWithKeyboard(*hub, "row-").toStdString();
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(SmallestWindow, KeyboardHandOverTest,
                         ::testing::Values(WindowLayout{"en", 720, 480}, WindowLayout{"ko", 720, 480}),
                         windowLayoutName);
