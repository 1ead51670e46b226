// The hub window in a person's hands: mouse clicks and key presses sent to the real
// window over the real model, against the loopback store.

#include "WindowInputFixture.h"

#include "EnabledWatch.h"
#include "HubFixture.h"
#include "QmlHarness.h"

#include "VarnCoreKit/InstallationStore.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace Dorvale;
using namespace DorvaleTest;

namespace {

// Cases that need products tell the loopback store what to serve before the window opens. Input
// then goes through clickOn and press, and the outcome is read from the window's properties, from
// item geometry in scene coordinates, or from the model. Most waits are either settleHub, for the
// model's work, or waitFor, for a condition that comes true a little later.
class HubWindowInputTest : public WindowInputFixture {
protected:
    static QQuickItem* item(QQuickWindow& window, const QString& name) { return HubFixture::item(window, name); }
    static bool shows(QQuickWindow& window, const QString& name) { return HubFixture::shows(window, name); }
    // Maps the item's own box to the scene, so that items with different parents can be compared.
    // A null item gives an empty rectangle, which neither contains nor intersects anything; a
    // caller that must tell a missing item apart checks for null first, as the chip loop does.
    static QRectF sceneRect(QQuickItem* item)
    {
        return item ? item->mapRectToScene(QRectF(0, 0, item->width(), item->height())) : QRectF();
    }
    /// Runs `check` on a hub opened afresh, signed in, in each language at the smallest
    /// window size and a middling one; `check` returns the screenshot's name.
    template <typename Check>
    void inEachLanguageAtTwoSizes(Check check)
    {
        for (const char* language : {"en", "ko"}) {
            for (const QSize size : {QSize(720, 480), QSize(1024, 700)}) {
                // Gives names such as "en-720" and "ko-1024", which label a failure and keep the
                // screenshots of the four runs apart.
                const std::string where = std::string(language) + "-" + std::to_string(size.width());
                SCOPED_TRACE(where);
                DorvaleApp app(setup());
                QQuickWindow* window = openSignedInHub(app, size.width(), size.height(), language);
                // A fatal failure leaves this helper, so the runs still to come are skipped. The
                // check itself returns a string, so inside it only the EXPECT forms compile.
                ASSERT_NE(window, nullptr);
                // The check runs before the picture is taken, so the screenshot shows the window
                // as the check leaves it.
                QmlHarness::screenshot(*window, check(*window) + "-" + where);
            }
        }
    }
    // Shared by the layout test, which compares the chips' places, and by the Tab test, which
    // expects the keyboard to reach each of them.
    static const inline QStringList chipNames{"runtimeChip-all",           "runtimeChip-nativeApp",
                                              "runtimeChip-agentSkill",    "runtimeChip-vscodeExtension",
                                              "runtimeChip-cli",           "runtimeChip-webApp"};
};

}  // namespace

TEST_F(HubWindowInputTest, SwitchingSectionsKeepsTheCatalogueHeaderLaidOut)
{
    serveInstallable(3);
    for (const char* language : {"en", "ko"}) {
        SCOPED_TRACE(language);
        DorvaleApp app(setup());
        signInHub(app.model());
        QQuickWindow* window = openHub(app, 860, 560, language);
        ASSERT_NE(window, nullptr);

        // Every filter off, by clicking them: six runtime chips.
        for (const char* filter : {"filterInstallableOnly", "filterConsumerReadyOnly"}) {
            clickOn(*window, item(*window, filter));
        }
        // Fatal, because the positions measured below are meant for a header with both filters
        // off.
        ASSERT_FALSE(window->property("showInstallableOnly").toBool());
        ASSERT_FALSE(window->property("showConsumerReadyOnly").toBool());
        QmlHarness::settle();
        // Measured once, before any switch of section; both rounds below must return to exactly
        // this height.
        const double searchTop = sceneRect(item(*window, "searchField")).top();

        for (const char* away : {"sidebar-account", "sidebar-updates"}) {
            SCOPED_TRACE(away);
            clickOn(*window, item(*window, away));
            // Shows that the catalogue was really left. If the click had missed, the layout checks
            // after the return would prove nothing.
            ASSERT_NE(window->property("section").toString(), "apps");
            clickOn(*window, item(*window, "sidebar-apps"));
            ASSERT_EQ(window->property("section").toString(), "apps");
            QmlHarness::settle();

            // Six chips side by side (or wrapped), none over another, and no empty band
            // pushing the search field down.
            std::vector<QRectF> chips;
            for (const QString& name : chipNames) {
                QQuickItem* chip = item(*window, name);
                ASSERT_NE(chip, nullptr) << name.toStdString();
                chips.push_back(sceneRect(chip));
            }
            // Starting b at a + 1 compares each pair once and no chip with itself: six chips make
            // 5 + 4 + 3 + 2 + 1 = 15 pairs. Rectangles that merely share an edge do not intersect,
            // so chips may touch.
            for (std::size_t a = 0; a < chips.size(); ++a) {
                for (std::size_t b = a + 1; b < chips.size(); ++b) {
                    EXPECT_FALSE(chips[a].intersects(chips[b]))
                        << chipNames[int(a)].toStdString() << " over " << chipNames[int(b)].toStdString();
                }
            }
            EXPECT_EQ(sceneRect(item(*window, "searchField")).top(), searchTop);
            // Each chip takes its own click: the last one and then "all".
            clickOn(*window, item(*window, "runtimeChip-webApp"));
            EXPECT_EQ(window->property("runtimeFilter").toString(), "webApp");
            // The "all" chip is stored as an empty filter, not as the word "all". Clicking it last
            // also leaves the next round with no runtime filter set.
            clickOn(*window, item(*window, "runtimeChip-all"));
            EXPECT_EQ(window->property("runtimeFilter").toString(), "");
        }
        QmlHarness::screenshot(*window, std::string("catalogue-after-switching-") + language);
    }
}

TEST_F(HubWindowInputTest, TheCatalogueOpensAtItsStartAndDrawsShortNamesWhole)
{
    serveInstallable(3);
    inEachLanguageAtTwoSizes([&](QQuickWindow& window) {
        // Nobody has scrolled: the pane's title is wholly in view above the cards.
        const auto titleInView = [&](const char* view) {
            // Polled, because the view may not exist or be laid out yet when the check starts. The
            // whole title has to lie inside the scroll area, so a pane scrolled down by even part
            // of the title's height fails.
            return QmlHarness::waitFor([&] {
                QQuickItem* area = item(window, view);
                QQuickItem* title = item(window, "softwareTitle");
                return area != nullptr && title != nullptr && title->isVisible() &&
                       sceneRect(area).contains(sceneRect(title));
            });
        };
        EXPECT_TRUE(titleInView("softwareGrid")) << "on opening";
        // "Product 1" has room to spare in a card and in a row: no letter is elided.
        const auto namesWhole = [&](const char* name) {
            // Each card or row has its own item of this name, so a list is fetched. It must not be
            // empty, or the loop would pass without looking at a name.
            const QList<QQuickItem*> names = HubFixture::items(window, name);
            EXPECT_FALSE(names.isEmpty()) << name;
            for (QQuickItem* each : names) {
                // A Text item sets truncated when it elides. The message sets the width it was
                // given against the implicit width, which is what the whole name needs.
                EXPECT_FALSE(each->property("truncated").toBool())
                    << name << " " << each->property("text").toString().toStdString() << " cut at " << each->width()
                    << " of " << each->implicitWidth();
            }
        };
        namesWhole("cardName");
        for (const char* away : {"sidebar-account", "sidebar-updates"}) {
            clickOn(window, item(window, away));
            clickOn(window, item(window, "sidebar-apps"));
            EXPECT_TRUE(titleInView("softwareGrid")) << "back from " << away;
        }
        // The list is a scroll area of its own, so its starting position is checked separately
        // from the grid's.
        clickOn(window, item(window, "viewModeList"));
        EXPECT_TRUE(titleInView("softwareList")) << "in the list";
        namesWhole("rowName");
        return std::string("catalogue-at-start");
    });
}

TEST_F(HubWindowInputTest, TheDetailSheetFollowsAnInstallMadeFromIt)
{
    // Served once for both rounds. The first installs product 1 and the second product 2, so each
    // finds its own product not installed yet.
    serveInstallable(2);
    // One product per language: both applications share the home and its installs.
    for (const auto& [language, productId] : {std::pair{"en", 1}, std::pair{"ko", 2}}) {
        SCOPED_TRACE(language);
        const QString card = QStringLiteral("card-%1").arg(productId);
        const QString name = QStringLiteral("Product %1").arg(productId);
        DorvaleApp app(setup());
        AppModel& model = app.model();
        QQuickWindow* window = openSignedInHub(app, 860, 560, language);
        ASSERT_NE(window, nullptr);

        // The card's picture: a click there opens the detail.
        QQuickItem* cardItem = item(*window, card);
        ASSERT_NE(cardItem, nullptr);
        // The point is relative to the card's top left corner: halfway across and 30 pixels down.
        clickOn(*window, cardItem, QPointF(cardItem->width() / 2, 30));
        // The chip appears once the detail has something to show, which may take a while;
        // settleHub then lets the remaining work end before the status is read.
        ASSERT_TRUE(QmlHarness::waitFor([&] { return shows(*window, "detailStatusChip"); }, 60000));
        settleHub(model);
        // The expected words come from the model in its current language, so one check serves both
        // English and Korean.
        EXPECT_EQ(QmlHarness::text(*window, "detailStatusChip"), model.text("status.not_installed"));
        ASSERT_TRUE(shows(*window, "detailAction-install"));

        // The actions are disabled while the model is busy, and come back after.
        QQuickItem* actions = item(*window, "detailActions");
        ASSERT_NE(actions, nullptr);
        // Records the changes of the enabled state while the lambda runs. Looking only afterwards
        // would miss the disabled spell, as the actions are enabled again by then. The first
        // change must be to false and the last to true, for example false, true; further pairs in
        // between are accepted.
        const std::vector<bool> enabled = enabledChangesWhile(*actions, [&] {
            clickOn(*window, item(*window, "detailAction-install"));
            settleHub(model);
        });
        ASSERT_FALSE(enabled.empty()) << "never disabled";
        EXPECT_FALSE(enabled.front());
        EXPECT_TRUE(enabled.back());
        EXPECT_EQ(model.lastActionLog(), QStringLiteral("✓ install product %1").arg(productId));
        EXPECT_EQ(QmlHarness::text(*window, "detailStatusChip"), model.text("status.installed"));
        EXPECT_FALSE(shows(*window, "detailAction-install"));
        EXPECT_TRUE(shows(*window, "detailAction-open"));
        EXPECT_TRUE(item(*window, "detailAction-open")->isEnabled());
        // The rest of the sheet is as loaded.
        EXPECT_EQ(QmlHarness::text(*window, "detailName"), name);
        QmlHarness::screenshot(*window, std::string("detail-after-install-") + language);
    }
}

TEST_F(HubWindowInputTest, TheDescriptionShowsWhatWouldReorderOrHideIt)
{
    // A store description whose override reads "Innocent exe.png file", with a bell
    // and an escape on a second line.
    serveCatalogue({SoftwareStoreFixture::item(1, "Product 1", serveBundle(1, "v1"))});
    m_server.reply("GET", "/api/products/1/detail",
                   TestSupport::ScriptedReply{
                       .body = R"({"detail_html":"<p>Innocent \u202egnp.exe\u202c file</p><p>Bell \u0007 escape \u001b[2J</p>"})"});
    for (const char* language : {"en", "ko"}) {
        SCOPED_TRACE(language);
        DorvaleApp app(setup());
        QQuickWindow* window = openSignedInHub(app, 860, 560, language);
        ASSERT_NE(window, nullptr);
        QQuickItem* card = item(*window, "card-1");
        ASSERT_NE(card, nullptr);
        clickOn(*window, card, QPointF(card->width() / 2, 30));
        ASSERT_TRUE(QmlHarness::waitFor([&] { return shows(*window, "detailStatusChip"); }, 60000));
        // Resized only after the sheet has opened, so the sheet has to adapt while it is on
        // screen.
        window->resize(720, 480);  // the smallest window the sheet must fit
        settleHub(app.model());
        ASSERT_TRUE(shows(*window, "detailDescription"));

        const QString shown = QmlHarness::text(*window, "detailDescription");
        EXPECT_TRUE(shown.startsWith(QStringLiteral(R"(Innocent \u202egnp.exe\u202c file)"))) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QStringLiteral(R"(Bell \u0007 escape \u001b[2J)"))) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QLatin1Char('\n'))) << "its lines stay lines";
        // No character may be left in the control or format categories. U+0007 and U+001B are
        // controls, U+202E and U+202C are formats. The line feed is a control as well, so it needs
        // its exception for the two paragraphs to stay on separate lines.
        for (const QChar character : shown) {
            EXPECT_TRUE(character == QLatin1Char('\n') || (character.category() != QChar::Other_Control
                                                           && character.category() != QChar::Other_Format))
                << "U+" << std::hex << static_cast<int>(character.unicode()) << " drawn raw";
        }
        QmlHarness::screenshot(*window, std::string("detail-description-spoof-") + language);
    }
}

TEST_F(HubWindowInputTest, TypingASearchThatFindsNothingLeavesTheHeaderWhereItIs)
{
    serveInstallable(3);
    inEachLanguageAtTwoSizes([&](QQuickWindow& window) {
        const QStringList header{"softwareTitle", "softwareStats", "filterInstallableOnly", "runtimeChip-all",
                                 "searchField", "viewModeList"};
        // Takes the places in a fixed order, so two lists can be compared whole. An item that
        // vanished gives an empty rectangle and so counts as moved.
        const auto places = [&] {
            QList<QRectF> rects;
            for (const QString& name : header) {
                rects << sceneRect(item(window, name));
            }
            return rects;
        };
        clickOn(window, item(window, "searchField"));
        // Taken after the click into the field, so that anything the focus itself changes belongs
        // to the baseline and only the typing is judged.
        const QList<QRectF> before = places();
        // Letter by letter: the first finds nothing already.
        for (const QChar letter : QStringLiteral("zqxj")) {
            // The key is sent to the window, which passes it to the item with the focus, so the
            // search field must still hold the keyboard after each letter.
            QTest::keyClick(&window, letter.toLatin1());
            QmlHarness::settle();
            EXPECT_EQ(places(), before) << "the header moved after typing " << letter.toLatin1();
        }
        EXPECT_EQ(window.property("storeFilter").toString(), "zqxj");
        EXPECT_TRUE(shows(window, "softwareNoResults"));
        EXPECT_GE(sceneRect(item(window, "softwareNoResults")).top(), sceneRect(item(window, "searchField")).bottom())
            << "the notice lies below the search";
        const std::string shot = "search-finds-nothing";
        QmlHarness::screenshot(window, shot);
        // One Backspace for each of the four letters typed, which empties the field again.
        for (int letter = 0; letter < 4; ++letter) {
            press(window, Qt::Key_Backspace);
        }
        // The products come back; the field typed in stays in view.
        EXPECT_TRUE(QmlHarness::waitFor([&] { return !HubFixture::items(window, "card-1").isEmpty(); }));
        EXPECT_TRUE(sceneRect(item(window, "softwareGrid")).contains(sceneRect(item(window, "searchField"))));
        // The helper takes a second picture under this name, after the field has been cleared.
        return shot + "-cleared";
    });
}

TEST_F(HubWindowInputTest, TheDeleteConfirmationsDestructiveButtonRemovesTheProduct)
{
    serveInstallable(1);
    DorvaleApp app(setup());
    AppModel& model = app.model();
    QQuickWindow* window = openSignedInHub(app, 1200, 800);
    ASSERT_NE(window, nullptr);
    clickOn(*window, item(*window, "viewModeList"));
    QmlHarness::settle();
    // Looks inside row-1 on each call, because the row or its buttons may be replaced when the
    // product's state changes. It gives null when the row or the part is not there.
    const auto rowPart = [&](const char* name) {
        QQuickItem* row = item(*window, "row-1");
        return row != nullptr ? HubFixture::item(*row, name) : nullptr;
    };
    clickOn(*window, rowPart("row-install"));
    settleHub(model);
    // Read from the file each time: a store keeps what it loaded.
    const auto installed = [&] {
        const std::vector<VarnCoreKit::Installation> all =
            VarnCoreKit::InstallationStore(m_home.file("Library/Application Support/Varn/installations.json")).all();
        return std::any_of(all.begin(), all.end(), [](const auto& each) { return each.productId == 1; });
    };
    // Without this the later check that the record is gone could pass although nothing had been
    // installed.
    ASSERT_TRUE(installed());
    ASSERT_NE(rowPart("row-delete"), nullptr);

    // Delete asks first; the destructive button removes it, the list usable meanwhile.
    clickOn(*window, rowPart("row-delete"));
    // A popup counts as opened only when its enter transition has ended, whereas visible is true
    // from the start. Waiting for opened means the button is in its final place when it is
    // clicked.
    ASSERT_TRUE(QmlHarness::waitFor([&] { return QmlHarness::find(*window, "deleteAppDialog")->property("opened").toBool(); }));
    EXPECT_EQ(QmlHarness::text(*window, "deleteAppMessage"), "Product 1");
    EXPECT_TRUE(installed()) << "asking removed nothing";
    QQuickItem* row = item(*window, "row-1");
    ASSERT_NE(row, nullptr);
    // Unlike the detail's actions, the row must not change its enabled state at all while the
    // removal runs, so the recorded list is expected to stay empty.
    const std::vector<bool> rowEnabled = enabledChangesWhile(*row, [&] {
        clickOn(*window, item(*window, "deleteAppConfirm"));
        settleHub(model);
    });
    EXPECT_FALSE(QmlHarness::find(*window, "deleteAppDialog")->property("visible").toBool());
    EXPECT_TRUE(window->property("confirmUninstallSoftware").isNull());
    EXPECT_FALSE(installed()) << "the product is still recorded as installed";
    // The button is looked up twice within the condition, so a row rebuilt between two polls is
    // never read through an old pointer.
    EXPECT_TRUE(QmlHarness::waitFor([&] { return rowPart("row-install") != nullptr && rowPart("row-install")->isVisible(); }))
        << "the row does not offer the install again";
    EXPECT_TRUE(rowEnabled.empty()) << "the row was drawn unavailable";
}

TEST_F(HubWindowInputTest, TabReachesEveryControlAndReturnOrSpacePressesIt)
{
    serveInstallable(3);
    DorvaleApp app(setup());
    AppModel& model = app.model();
    QQuickWindow* window = openSignedInHub(app, 1000, 700);
    ASSERT_NE(window, nullptr);

    // From the first control, forwards and backwards: the same controls.
    item(*window, "menuBarItem-applicationMenu")->forceActiveFocus(Qt::TabFocusReason);
    const QStringList forward = tabWalk(*window, true);
    const QStringList backward = tabWalk(*window, false);
    // A minimum, not the full list: the walks may pass other controls too. The names are checked
    // for presence in both directions, and the order just for Account before Apps.
    QStringList expected{"menuBarItem-applicationMenu", "sidebar-account", "sidebar-apps", "sidebar-updates",
                         "refreshButton", "filterInstallableOnly", "filterConsumerReadyOnly", "filterInstalledOnly",
                         "filterUpdateOnly", "searchField", "viewModeGrid", "viewModeList"};
    expected << chipNames;
    for (const char* card : {"card-1", "card-2", "card-3"}) {
        expected << card;
    }
    for (const QString& name : expected) {
        EXPECT_TRUE(forward.contains(name)) << name.toStdString() << " not reached by Tab in "
                                            << forward.join(", ").toStdString();
        EXPECT_TRUE(backward.contains(name)) << name.toStdString() << " not reached by Shift+Tab";
    }
    EXPECT_EQ(forward.indexOf("sidebar-account") < forward.indexOf("sidebar-apps"), true);

    // Return on a sidebar row selects it; Down moves on; Space too.
    item(*window, "sidebar-account")->forceActiveFocus(Qt::TabFocusReason);
    press(*window, Qt::Key_Return);
    EXPECT_EQ(window->property("section").toString(), "account");
    // An arrow key moves the selection and the keyboard together, so both the section and the
    // focused row are checked.
    press(*window, Qt::Key_Down);
    EXPECT_EQ(window->property("section").toString(), "apps");
    EXPECT_EQ(focusName(*window), "sidebar-apps");
    press(*window, Qt::Key_Down);
    EXPECT_EQ(window->property("section").toString(), "updates");
    press(*window, Qt::Key_Up);
    press(*window, Qt::Key_Space);
    EXPECT_EQ(window->property("section").toString(), "apps");
    // The arrows move from the row that holds the keyboard, not from the selected one:
    // Updates selected, the keyboard moved back to Account, Down goes to Apps.
    press(*window, Qt::Key_Down);
    ASSERT_EQ(window->property("section").toString(), "updates");
    // Two steps back take the keyboard from sidebar-updates over sidebar-apps to sidebar-account.
    // Down then lands on Apps when counted from the focused row; counted from the selected Updates
    // it could not.
    press(*window, Qt::Key_Backtab, Qt::ShiftModifier);
    press(*window, Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(focusName(*window), "sidebar-account");
    press(*window, Qt::Key_Down);
    EXPECT_EQ(window->property("section").toString(), "apps");
    EXPECT_EQ(focusName(*window), "sidebar-apps");
    QmlHarness::settle();

    // Space and Return toggle a filter; the focused one shows its ring.
    QQuickItem* filter = item(*window, "filterInstalledOnly");
    filter->forceActiveFocus(Qt::TabFocusReason);
    // Qt Quick Controls set visualFocus only for focus gained by Tab, Shift+Tab or a shortcut,
    // which is why these tests pass TabFocusReason.
    EXPECT_TRUE(filter->property("visualFocus").toBool());
    press(*window, Qt::Key_Space);
    EXPECT_TRUE(window->property("showInstalledOnly").toBool());
    press(*window, Qt::Key_Return);
    EXPECT_FALSE(window->property("showInstalledOnly").toBool());

    // Arrows move between cards; Return opens the focused one's detail.
    item(*window, "card-1")->forceActiveFocus(Qt::TabFocusReason);
    press(*window, Qt::Key_Right);
    EXPECT_EQ(focusName(*window), "card-2");
    press(*window, Qt::Key_Return);
    // The number ties the opened detail to the focused card-2 and not to card-1, where the focus
    // started.
    EXPECT_EQ(window->property("detailProductId").toInt(), 2);
    settleHub(model);
    press(*window, Qt::Key_Escape);
    // A closed detail is a null value, not product 0.
    EXPECT_TRUE(window->property("detailProductId").isNull());

    // The refresh button answers Return.
    QSignalSpy refreshed(&model, &AppModel::refreshed);
    item(*window, "refreshButton")->forceActiveFocus(Qt::TabFocusReason);
    press(*window, Qt::Key_Return);
    EXPECT_TRUE(QmlHarness::waitFor([&] { return refreshed.count() > 0; }, 60000));
    settleHub(model);
}

// The sheet inside a hub with room for it opens with the keyboard on its first control,
// ringed, whether a key or a click opened it, as the sheet's own window does.
TEST_F(HubWindowInputTest, TheSheetInsideTheHubOpensWithTheKeyboardOnItsFirstControl)
{
    serveInstallable(1);
    // Each language is paired with one way of opening, so two runs cover both languages and both
    // ways.
    const struct {
        const char* language;
        bool byKey;
    } cases[] = {{"en", true}, {"ko", false}};
    for (const auto& [language, byKey] : cases) {
        SCOPED_TRACE(std::string(language) + (byKey ? " by key" : " by click"));
        DorvaleApp app(setup());
        AppModel& model = app.model();
        QQuickWindow* window = openSignedInHub(app, 1280, 800, language);
        ASSERT_NE(window, nullptr);
        QQuickItem* card = item(*window, "card-1");
        if (byKey) {
            card->forceActiveFocus(Qt::TabFocusReason);
            press(*window, Qt::Key_Return);
        } else {
            clickOn(*window, card, QPointF(card->width() / 2, 30));
        }
        QObject* sheet = QmlHarness::find(*window, "productDetailSheet");
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(QmlHarness::waitFor([&] { return sheet->property("opened").toBool(); }));
        // At 1280 by 800 the sheet must be drawn inside the hub. In a window of its own its focus
        // would not show in this window's activeFocusItem, which the check below reads.
        ASSERT_EQ(shownWindow("productDetailWindow"), nullptr) << "the sheet has a window of its own";
        // Its Close button while it loads, Install once loaded.
        const auto onFirstControl = [&] {
            const QQuickItem* focused = window->activeFocusItem();
            return focused != nullptr && drawn(focused) && focused->property("visualFocus").toBool()
                   && QStringList{"detailCloseButton", "detailAction-install"}.contains(focusName(*window));
        };
        EXPECT_TRUE(QmlHarness::waitFor(onFirstControl)) << "the keyboard is on " << focusName(*window).toStdString();
        settleHub(model);
        press(*window, Qt::Key_Escape);
        // Closing may take a few frames, so this waits until the sheet is gone before the
        // application is torn down.
        EXPECT_TRUE(QmlHarness::waitFor([&] { return !sheet->property("visible").toBool(); }));
    }
}

TEST_F(HubWindowInputTest, EscapeClosesOnlyTheTopSheet)
{
    serveInstallable(1);
    DorvaleApp app(setup());
    AppModel& model = app.model();
    QQuickWindow* window = openSignedInHub(app);
    ASSERT_NE(window, nullptr);
    QQuickItem* card = item(*window, "card-1");
    clickOn(*window, card, QPointF(card->width() / 2, 30));
    ASSERT_TRUE(QmlHarness::waitFor([&] { return shows(*window, "detailStatusChip"); }, 60000));
    settleHub(model);

    // The inquiry form over the sheet, then a gallery picture in the lightbox.
    clickOn(*window, item(*window, "detailInquiryButton"));
    ASSERT_TRUE(shows(*window, "inquiryEditor"));
    // The first of three presses, each of which must take away one layer: here the inquiry form,
    // then the lightbox, and last the sheet.
    press(*window, Qt::Key_Escape);
    EXPECT_FALSE(shows(*window, "inquiryEditor"));
    EXPECT_TRUE(shows(*window, "productDetail"));

    QObject* sheet = QmlHarness::find(*window, "productDetail");
    ASSERT_NE(sheet, nullptr);
    // Setting the property opens the lightbox directly, so the served product needs no gallery.
    // The title is what the checks look for.
    sheet->setProperty("selectedGallery", QVariantMap{{"title", "Picture"}, {"source", ""}});
    QmlHarness::settle();
    ASSERT_TRUE(shows(*window, "detailLightboxTitle"));
    press(*window, Qt::Key_Escape);
    EXPECT_FALSE(shows(*window, "detailLightboxTitle"));
    EXPECT_TRUE(shows(*window, "productDetail")) << "the sheet under the lightbox stays";
    EXPECT_FALSE(window->property("detailProductId").isNull());

    press(*window, Qt::Key_Escape);
    EXPECT_TRUE(window->property("detailProductId").isNull());
    EXPECT_FALSE(shows(*window, "productDetail"));
}

TEST_F(HubWindowInputTest, TheSettingsWindowClosesFromTheKeyboard)
{
    DorvaleApp app(setup());
    for (const auto& keys : {std::pair{Qt::Key_W, Qt::KeyboardModifiers(Qt::ControlModifier)},
                             std::pair{Qt::Key_Escape, Qt::KeyboardModifiers(Qt::NoModifier)}}) {
        SCOPED_TRACE(keys.first);
        // Opened again for each key, so the second round also shows that Settings can come back
        // after being closed.
        QQuickWindow* settings = app.openSettingsWindow();
        ASSERT_NE(settings, nullptr);
        QmlHarness::show(*settings);
        settings->requestActivate();
        QmlHarness::settle();
        press(*settings, keys.first, keys.second);
        // Closing may either hide the window or destroy it, so the application is asked again and
        // the old settings pointer is not used after the key.
        EXPECT_TRUE(QmlHarness::waitFor([&] { return app.settingsWindow() == nullptr || !app.settingsWindow()->isVisible(); }));
        QmlHarness::settle();
    }
}

TEST_F(HubWindowInputTest, TheBottomEdgeOfTheAccountPaneTakesClicks)
{
    DorvaleApp app(setup());
    QQuickWindow* window = openHub(app, 720, 480);
    ASSERT_NE(window, nullptr);
    clickOn(*window, item(*window, "sidebar-account"));
    settleHub(app.model());

    // The disclosure button scrolled to the pane's last few pixels, then clicked there.
    QQuickItem* pane = item(*window, "accountPane");
    QQuickItem* toggle = item(*window, "accountVaultToggle");
    ASSERT_TRUE(pane != nullptr && toggle != nullptr);
    // The pane's contentItem is the part that scrolls, and that part's own contentItem is the
    // moving surface. The button's position is taken on the surface, so it does not depend on how
    // far the pane is scrolled.
    auto* flickable = pane->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(flickable, nullptr);
    auto* content = flickable->property("contentItem").value<QQuickItem*>();
    const double toggleTop = toggle->mapToItem(content, QPointF(0, 0)).y();
    const double paneHeight = pane->height();
    // Leaves the top five pixels of the button in view. With a pane 400 high and the button at
    // 600, contentY becomes 600 - 395 = 205 and the button starts at 395.
    flickable->setProperty("contentY", toggleTop - (paneHeight - 5));
    QmlHarness::settle();
    // Four pixels above the pane's lower edge: at 396 in the same example, just inside the button
    // that starts at 395. The next line asserts this, so a wrong scroll position is not mistaken
    // for a lost click.
    const QPointF bottom = pane->mapToScene(QPointF(pane->width() / 2, paneHeight - 4));
    ASSERT_TRUE(sceneRect(toggle).contains(QPointF(sceneRect(toggle).center().x(), bottom.y())));
    const bool before = app.model().showVaultAdvanced();
    // The button is known only as a QQuickItem, which has no clicked signal, so the spy connects
    // by the signal's name.
    QSignalSpy clicked(toggle, SIGNAL(clicked()));
    // clickOn takes a point in the item's own coordinates, so the scene point is mapped back.
    clickOn(*window, toggle, toggle->mapFromScene(QPointF(sceneRect(toggle).center().x(), bottom.y())));
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_NE(app.model().showVaultAdvanced(), before);
    settleHub(app.model());
}

// The selected row is filled with the highlight colour, so its focus mark must not be
// drawn in that colour: Tab onto it changes what it shows, in both languages.
TEST_F(HubWindowInputTest, TheSelectedSidebarRowShowsItHasTheFocus)
{
    for (const char* language : {"en", "ko"}) {
        SCOPED_TRACE(language);
        DorvaleApp app(setup());
        QQuickWindow* window = openHub(app, 720, 480, language);
        ASSERT_NE(window, nullptr);
        QQuickItem* selected = item(*window, "sidebar-apps");
        ASSERT_NE(selected, nullptr);
        ASSERT_TRUE(selected->property("highlighted").toBool());
        // Puts the keyboard on the row before the selected one without changing the selection, so
        // the first picture shows the row filled but not focused.
        item(*window, "sidebar-account")->forceActiveFocus(Qt::TabFocusReason);
        QmlHarness::settle();
        const QRect row = sceneRect(selected).toAlignedRect();
        const QImage unfocused = window->grabWindow().copy(row);

        press(*window, Qt::Key_Tab);
        QmlHarness::settle();
        ASSERT_EQ(focusName(*window), "sidebar-apps");
        // The row is selected in both pictures, so the focus mark is what has to make them differ.
        // Both are taken after a settle, when the change has been drawn.
        EXPECT_NE(window->grabWindow().copy(row), unfocused);
        QmlHarness::screenshot(*window, std::string("sidebar-selected-focus-") + language);
    }
}

TEST_F(HubWindowInputTest, TheColumnsCarryTheirIdentifiersForAssistiveTechnology)
{
    // No assistive client is there to ask for accessibility support, so it is switched on by hand,
    // before the window is built.
    QAccessible::setActive(true);
    DorvaleApp app(setup());
    QQuickWindow* window = openHub(app);
    ASSERT_NE(window, nullptr);
    for (const char* column : {"Dorvale.sidebar", "Dorvale.content"}) {
        SCOPED_TRACE(column);
        const QList<QQuickItem*> found = HubFixture::items(*window, QString::fromLatin1(column));
        ASSERT_EQ(found.size(), 1);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(found.front());
        ASSERT_NE(accessible, nullptr);
        // The identifier travels in the description. The name is what a person hears, so it only
        // has to be there and may differ by language.
        EXPECT_EQ(accessible->text(QAccessible::Description), QString::fromLatin1(column));
        EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty());
    }
}

TEST_F(HubWindowInputTest, TheSheetsOwnWindowHandsTheKeyboardBackToTheHub)
{
    serveInstallable(1);
    DorvaleApp app(setup());
    AppModel& model = app.model();
    // At this size the sheet gets a window of its own, unlike in the 1280 by 800 hub above.
    QQuickWindow* window = openSignedInHub(app, 720, 480);
    ASSERT_NE(window, nullptr);
    // The hub must be the active window first, or there would be no keyboard to hand back.
    window->requestActivate();
    QmlHarness::settle();
    QQuickItem* card = item(*window, "card-1");
    card->forceActiveFocus(Qt::TabFocusReason);
    press(*window, Qt::Key_Return);
    QQuickWindow* sheet = nullptr;
    for (QWindow* shown : QGuiApplication::topLevelWindows()) {
        if (shown->objectName() == "productDetailWindow") {
            sheet = qobject_cast<QQuickWindow*>(shown);
        }
    }
    ASSERT_NE(sheet, nullptr);
    // Visible is not enough: the sheet must really hold the focus, otherwise the hub regaining it
    // at the end would show nothing.
    ASSERT_TRUE(QmlHarness::waitFor([&] { return sheet->isVisible() && QGuiApplication::focusWindow() == sheet; }));
    settleHub(model);

    press(*sheet, Qt::Key_Escape);
    // The pointer is read after the key, so closing has to hide the sheet's window and not delete
    // it.
    EXPECT_FALSE(sheet->isVisible());
    // The keyboard is the hub's again, whatever the window manager does.
    EXPECT_TRUE(QmlHarness::waitFor([&] { return QGuiApplication::focusWindow() == window; }));
}

// Ctrl+Q quits from whichever window has the keyboard: the hub, the hub under its product
// sheet, the sheet's own window (the sheet of a small hub, which the desktop activates as
// it opens) and Settings.
TEST_F(HubWindowInputTest, CtrlQQuitsFromEveryWindow)
{
    serveInstallable(1);
    // The window names the one that must receive the key; the hub's size decides where the sheet
    // is drawn. At 1024 by 700 it stays in the hub, so hubWindow keeps the focus, and at 720 by
    // 480 it is productDetailWindow.
    const struct {
        const char* window;
        QSize hubSize;
        bool sheet;
    } cases[] = {{"hubWindow", {720, 480}, false},
                 {"hubWindow", {1024, 700}, true},
                 {"productDetailWindow", {720, 480}, true},
                 {"settingsWindow", {720, 480}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.window) + (c.sheet ? " with the sheet" : ""));
        DorvaleApp app(setup());
        AppModel& model = app.model();
        QQuickWindow* hub = openSignedInHub(app, c.hubSize.width(), c.hubSize.height());
        ASSERT_NE(hub, nullptr);
        hub->requestActivate();
        if (c.sheet) {
            item(*hub, "card-1")->forceActiveFocus(Qt::TabFocusReason);
            press(*hub, Qt::Key_Return);
            settleHub(model);
            ASSERT_FALSE(hub->property("detailProductId").isNull());
        }
        if (std::string(c.window) == "settingsWindow") {
            QQuickWindow* settings = app.openSettingsWindow();
            ASSERT_NE(settings, nullptr);
            QmlHarness::show(*settings);
            settings->requestActivate();
        }
        QQuickWindow* window = shownWindow(c.window);
        ASSERT_NE(window, nullptr);
        // Waits until the desktop has moved the focus, so the key goes to the window that really
        // has the keyboard.
        ASSERT_TRUE(QmlHarness::waitFor([&] { return QGuiApplication::focusWindow() == window; }));

        QSignalSpy quitAsked(&model, &AppModel::quitRequested);
        // Only a bound for a failure: the quit itself ends the run at once.
        QTimer unanswered;
        unanswered.setSingleShot(true);
        // Ends the loop with 1, so that a quit that never came differs from a real one, for which
        // exec() returns 0.
        QObject::connect(&unanswered, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        unanswered.start(30000);
        // exec() blocks, so the key press is queued first and delivered once the loop runs. The
        // window is the context object, so the press is dropped if the window is destroyed before
        // then.
        QTimer::singleShot(0, window, [window] { QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier); });
        EXPECT_EQ(QCoreApplication::exec(), 0) << "Ctrl+Q did not quit";
        // Exactly one request: a shortcut handled by both the sheet and the hub beneath it would
        // count two.
        EXPECT_EQ(quitAsked.count(), 1);
    }
}
