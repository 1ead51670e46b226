// The apps catalogue's keyboard while its products come and go, driven by real keys and
// clicks: a product not drawn takes no Tab, key or click and is not heard, typing keeps
// the search, and an action leaves the keyboard on what took the acting control's place.

#include "FocusAudit.h"
#include "WindowInputFixture.h"
#include "WindowLayout.h"

#include "HubFixture.h"
#include "QmlHarness.h"

#include <QAccessible>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

using namespace Dorvale;
using namespace DorvaleTest;

namespace {

class CatalogueKeyboardTest : public WindowInputFixture, public ::testing::WithParamInterface<WindowLayout> {
protected:
    CatalogueKeyboardTest() { QAccessible::setActive(true); }

    static QQuickItem* item(QQuickWindow& window, const QString& name) { return HubFixture::item(window, name); }
    /// Whether the keyboard is on the named control inside that product's card or row.
    static bool keyboardOn(QQuickWindow& window, const QString& entry, const QString& name)
    {
        const QQuickItem* focused = window.activeFocusItem();
        if (focused == nullptr || !drawn(focused) || focused->objectName() != name) {
            return false;
        }
        for (const QQuickItem* at = focused; at != nullptr; at = at->parentItem()) {
            if (at->objectName() == entry) {
                return true;
            }
        }
        return false;
    }
    static void type(QQuickWindow& window, const char* letters)
    {
        for (const char* letter = letters; *letter != '\0'; ++letter) {
            QTest::keyClick(&window, *letter);
            QmlHarness::settle();
        }
    }
    /// Whether the focus ring is drawn around the control that holds the keyboard.
    static bool ringShown(QQuickWindow& window)
    {
        const QQuickItem* focused = window.activeFocusItem();
        return focused != nullptr && focusRingShown(window, *focused);
    }
    /// A product's card or row: "card-1", "row-1" and the controls in it.
    static bool productControl(const QString& name) { return name.startsWith("card-") || name.startsWith("row-"); }

    /// A signed-in hub over three installable products in the case's size and language.
    QQuickWindow* openCatalogue(DorvaleApp& app, const char* view)
    {
        QQuickWindow* window = openSignedInHub(app, GetParam().width, GetParam().height, GetParam().language);
        if (window != nullptr && std::string(view) == "list") {
            clickOn(*window, item(*window, "viewModeList"));
        }
        return window;
    }
    /// Runs `check` in a hub opened afresh over three products, in the grid and then the list.
    template <typename Check>
    void inEachView(Check check)
    {
        serveInstallable(3);
        for (const char* view : {"grid", "list"}) {
            SCOPED_TRACE(view);
            DorvaleApp app(setup());
            QQuickWindow* window = openCatalogue(app, view);
            ASSERT_NE(window, nullptr);
            check(app, window, view);
        }
    }
    void installAndCheck(const char* view);
    void deleteAndCheck(const char* view, bool installedOnly, const char* entry, const char* focused);
    [[nodiscard]] std::string shot(const std::string& name) const
    {
        return name + "-" + GetParam().language + "-" + std::to_string(GetParam().width);
    }
};

}  // namespace

TEST_P(CatalogueKeyboardTest, AnEmptyCatalogueOffersNoProductToTheKeyboardOrToAssistiveTechnology)
{
    inEachView([&](DorvaleApp& app, QQuickWindow* window, const char* view) {
        const QString logBefore = app.model().lastActionLog();
        // A product's button held the keyboard last, then the search found nothing.
        const QString entry = std::string(view) == "grid" ? "card-1" : "row-1";
        const QString install = std::string(view) == "grid" ? "card-install" : "row-install";
        QQuickItem* installButton = part(*window, entry, install);
        ASSERT_NE(installButton, nullptr);
        const QPointF installAt =
            installButton->mapToScene(QPointF(installButton->width() / 2, installButton->height() / 2));
        installButton->forceActiveFocus(Qt::TabFocusReason);
        clickOn(*window, item(*window, "searchField"));
        type(*window, "zqxj");
        ASSERT_TRUE(HubFixture::shows(*window, "softwareNoResults"));
        EXPECT_TRUE(item(*window, "searchField")->hasActiveFocus());
        if (std::string(view) == "grid" && GetParam().width == 720) {
            QmlHarness::screenshot(*window, shot("catalogue-empty-search-focused"));
        }

        // Once round the Tab order from the search: each stop is drawn, none a product.
        const QQuickItem* search = window->activeFocusItem();
        QStringList stops;
        for (int step = 0; step < 80; ++step) {
            press(*window, Qt::Key_Tab);
            const QQuickItem* focused = window->activeFocusItem();
            stops << focusName(*window);
            EXPECT_TRUE(drawn(focused)) << "Tab reached " << stops.back().toStdString() << ", not drawn";
            EXPECT_FALSE(productControl(stops.back())) << "Tab reached " << stops.back().toStdString();
            if (focused == search) {
                break;
            }
            // Space where the keyboard is presses nothing unseen.
            if (productControl(stops.back())) {
                press(*window, Qt::Key_Space);
            }
        }
        EXPECT_TRUE(window->property("detailProductId").isNull()) << stops.join(", ").toStdString();
        EXPECT_EQ(app.model().lastActionLog(), logBefore);

        // A click where the Install was (in a window tall enough to show it) installs nothing.
        if (QRectF(QPointF(0, 0), window->size()).contains(installAt)) {
            QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, installAt.toPoint());
            QmlHarness::settle();
        }
        EXPECT_EQ(app.model().lastActionLog(), logBefore);
        EXPECT_TRUE(window->property("detailProductId").isNull());

        // Nothing of a product is heard as shown.
        QList<QQuickItem*> pending{window->contentItem()};
        while (!pending.isEmpty()) {
            QQuickItem* each = pending.takeLast();
            pending << each->childItems();
            if (!productControl(each->objectName())) {
                continue;
            }
            QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(each);
            EXPECT_TRUE(heard == nullptr || heard->state().invisible)
                << each->objectName().toStdString() << " heard as shown";
        }
        // The products come back: each shown card is heard again.
        for (int letter = 0; letter < 4; ++letter) {
            press(*window, Qt::Key_Backspace);
        }
        QQuickItem* back = item(*window, entry);
        ASSERT_NE(back, nullptr);
        QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(part(*window, entry, install));
        ASSERT_NE(heard, nullptr);
        EXPECT_FALSE(heard->state().invisible);
    });
}

TEST_P(CatalogueKeyboardTest, TypingKeepsTheSearchWhenResultsComeBack)
{
    inEachView([&](DorvaleApp&, QQuickWindow* window, const char*) {
        QQuickItem* search = item(*window, "searchField");
        clickOn(*window, search);
        type(*window, "zq");
        ASSERT_TRUE(HubFixture::shows(*window, "softwareNoResults"));
        press(*window, Qt::Key_Backspace);
        press(*window, Qt::Key_Backspace);
        ASSERT_TRUE(QmlHarness::waitFor([&] { return !HubFixture::shows(*window, "softwareNoResults"); }));
        EXPECT_TRUE(search->hasActiveFocus()) << "the keyboard went to " << focusName(*window).toStdString();
        // The next keys land in the field: the search narrows to the second product.
        type(*window, "2");
        EXPECT_EQ(window->property("storeFilter").toString(), "2");
        EXPECT_TRUE(search->hasActiveFocus());
    });
}

// An install from the keyboard or the mouse: the keyboard ends on the Open that
// replaced Install, its ring shown when it came by key, and Tab goes on from there.
void CatalogueKeyboardTest::installAndCheck(const char* view)
{
    struct Case {
        int productId;
        bool byKey;
        const char* nextStop;
    };
    const bool grid = std::string(view) == "grid";
    const QString prefix = grid ? "card-" : "row-";
    serveInstallable(3);
    DorvaleApp app(setup());
    AppModel& model = app.model();
    QQuickWindow* window = openCatalogue(app, view);
    ASSERT_NE(window, nullptr);
    for (const Case& each : {Case{1, true, grid ? "card-2" : "row-delete"}, Case{2, false, "card-3"}}) {
        if (!grid && !each.byKey) {
            continue;
        }
        SCOPED_TRACE(each.byKey ? "by key" : "by mouse");
        const QString entry = prefix + QString::number(each.productId);
        if (each.byKey) {
            // Tab from the product's first stop to its Install, Space presses it.
            (grid ? item(*window, entry) : part(*window, entry, "row-details"))->forceActiveFocus(Qt::TabFocusReason);
            press(*window, Qt::Key_Tab);
            ASSERT_TRUE(keyboardOn(*window, entry, prefix + "install")) << focusName(*window).toStdString();
            if (grid && GetParam().width == 720) {
                QmlHarness::screenshot(*window, shot("catalogue-install-focused-beside-unfocused"));
            }
            press(*window, Qt::Key_Space);
        } else {
            clickOn(*window, part(*window, entry, prefix + "install"));
        }
        settleHub(model);
        ASSERT_EQ(model.lastActionLog(), QStringLiteral("✓ install product %1").arg(each.productId));
        EXPECT_TRUE(QmlHarness::waitFor([&] { return keyboardOn(*window, entry, prefix + "open"); }))
            << "the keyboard is on " << focusName(*window).toStdString();
        if (each.byKey) {
            EXPECT_TRUE(window->activeFocusItem()->property("visualFocus").toBool()) << "its ring is not shown";
        }
        press(*window, Qt::Key_Tab);
        EXPECT_EQ(focusName(*window), each.nextStop);
    }
}

TEST_P(CatalogueKeyboardTest, AfterAnInstallFromACardTheKeyboardIsOnOpen) { installAndCheck("grid"); }
TEST_P(CatalogueKeyboardTest, AfterAnInstallFromARowTheKeyboardIsOnOpen) { installAndCheck("list"); }

// Delete asks first; after it the keyboard is on what took Delete's place in the
// product, or on the next product when the filter no longer shows the deleted one.
void CatalogueKeyboardTest::deleteAndCheck(const char* view, bool installedOnly, const char* entry, const char* focused)
{
    serveInstallable(3);
    DorvaleApp app(setup());
    AppModel& model = app.model();
    QQuickWindow* window = openCatalogue(app, view);
    ASSERT_NE(window, nullptr);
    const QString prefix = std::string(view) == "grid" ? "card-" : "row-";
    // Installed first from the keyboard: in the smallest window the buttons lie below the fold.
    for (const int productId : {1, 2}) {
        part(*window, prefix + QString::number(productId), prefix + "install")->forceActiveFocus(Qt::TabFocusReason);
        press(*window, Qt::Key_Space);
        settleHub(model);
    }
    if (installedOnly) {
        item(*window, "filterInstalledOnly")->forceActiveFocus(Qt::TabFocusReason);
        press(*window, Qt::Key_Space);
        ASSERT_TRUE(window->property("showInstalledOnly").toBool());
    }
    if (std::string(view) == "grid") {
        // The card's menu from the keyboard, its Delete by a click.
        item(*window, "card-1")->forceActiveFocus(Qt::TabFocusReason);
        press(*window, Qt::Key_Menu);
        clickOn(*window, item(*window, "cardMenu-delete"));
    } else {
        part(*window, "row-1", "row-delete")->forceActiveFocus(Qt::TabFocusReason);
        press(*window, Qt::Key_Space);
    }
    ASSERT_TRUE(QmlHarness::waitFor([&] { return HubFixture::shows(*window, "deleteAppConfirm"); }));
    clickOn(*window, item(*window, "deleteAppConfirm"));
    settleHub(model);
    ASSERT_EQ(model.lastActionLog(), "✓ uninstall product 1");
    EXPECT_TRUE(QmlHarness::waitFor([&] { return keyboardOn(*window, entry, focused); }))
        << "the keyboard is on " << focusName(*window).toStdString();
}

// Delete chosen in the card's menu, and the question answered by keys: the keyboard is
// on what took Delete's place, and the ring shows it.
TEST_P(CatalogueKeyboardTest, AfterADeleteAnsweredByKeysTheRingShowsWhereTheKeyboardIs)
{
    serveInstallable(2);
    DorvaleApp app(setup());
    AppModel& model = app.model();
    QQuickWindow* window = openCatalogue(app, "grid");
    ASSERT_NE(window, nullptr);
    part(*window, "card-1", "card-install")->forceActiveFocus(Qt::TabFocusReason);
    press(*window, Qt::Key_Space);
    settleHub(model);
    ASSERT_TRUE(keyboardOn(*window, "card-1", "card-open"));

    press(*window, Qt::Key_Backtab);
    ASSERT_EQ(focusName(*window), "card-1");
    press(*window, Qt::Key_Menu);
    ASSERT_TRUE(QmlHarness::waitFor([&] { return HubFixture::shows(*window, "cardMenu-delete"); }));
    clickOn(*window, item(*window, "cardMenu-delete"));
    ASSERT_TRUE(QmlHarness::waitFor([&] { return HubFixture::shows(*window, "deleteAppConfirm"); }));
    for (int step = 0; step < 4 && focusName(*window) != "deleteAppConfirm"; ++step) {
        press(*window, Qt::Key_Tab);
    }
    ASSERT_EQ(focusName(*window), "deleteAppConfirm");
    press(*window, Qt::Key_Space);
    settleHub(model);
    ASSERT_EQ(model.lastActionLog(), "✓ uninstall product 1");
    EXPECT_TRUE(QmlHarness::waitFor([&] { return keyboardOn(*window, "card-1", "card-install") && ringShown(*window); }))
        << "the keyboard is on " << focusName(*window).toStdString() << ", ring shown: " << ringShown(*window);
    if (GetParam().width == 720) {
        QmlHarness::screenshot(*window, shot("catalogue-after-delete-by-keys"));
    }
}

// A card's menu walked with the arrow keys stops only on the entries it shows: an
// installed product with nothing newer offers no update, so none can be chosen.
TEST_P(CatalogueKeyboardTest, ACardsMenuByKeysStopsOnlyOnTheEntriesItShows)
{
    serveInstallable(1);
    DorvaleApp app(setup());
    AppModel& model = app.model();
    QQuickWindow* window = openCatalogue(app, "grid");
    ASSERT_NE(window, nullptr);
    part(*window, "card-1", "card-install")->forceActiveFocus(Qt::TabFocusReason);
    press(*window, Qt::Key_Space);
    settleHub(model);
    ASSERT_EQ(model.lastActionLog(), "✓ install product 1");

    item(*window, "card-1")->forceActiveFocus(Qt::TabFocusReason);
    press(*window, Qt::Key_Menu);
    ASSERT_TRUE(QmlHarness::waitFor([&] { return HubFixture::shows(*window, "cardMenu-delete"); }));
    ASSERT_FALSE(HubFixture::shows(*window, "cardMenu-update"));
    const auto highlighted = [&] {
        for (const char* entry : {"cardMenu-details", "cardMenu-open", "cardMenu-update", "cardMenu-delete"}) {
            for (const QQuickItem* each : HubFixture::items(*window, entry)) {
                if (each->property("highlighted").toBool()) {
                    return QString::fromLatin1(entry);
                }
            }
        }
        return QString();
    };
    QStringList walked;
    for (int step = 0; step < 3; ++step) {
        press(*window, Qt::Key_Down);
        walked << highlighted();
    }
    EXPECT_EQ(walked.join(", ").toStdString(), "cardMenu-details, cardMenu-open, cardMenu-delete");
    press(*window, Qt::Key_Return);
    EXPECT_TRUE(QmlHarness::waitFor([&] { return HubFixture::shows(*window, "deleteAppConfirm"); }));
    settleHub(model);
    EXPECT_EQ(model.lastActionLog(), "✓ install product 1") << "nothing ran before the question was answered";
}

TEST_P(CatalogueKeyboardTest, AfterADeleteTheKeyboardIsOnInstall)
{
    deleteAndCheck("list", false, "row-1", "row-install");
}

TEST_P(CatalogueKeyboardTest, AfterADeleteTheKeyboardIsOnTheNextRow)
{
    deleteAndCheck("list", true, "row-2", "row-details");
}

TEST_P(CatalogueKeyboardTest, AfterADeleteTheKeyboardIsOnTheNextCard)
{
    deleteAndCheck("grid", true, "card-2", "card-2");
}


// A runtime chip pressed by key or click keeps the keyboard, and Tab goes on to the next.
TEST_P(CatalogueKeyboardTest, APressedChipKeepsTheKeyboard)
{
    serveInstallable(3);
    DorvaleApp app(setup());
    QQuickWindow* window = openCatalogue(app, "grid");
    ASSERT_NE(window, nullptr);
    item(*window, "runtimeChip-cli")->forceActiveFocus(Qt::TabFocusReason);
    press(*window, Qt::Key_Space);
    ASSERT_EQ(window->property("runtimeFilter").toString(), "cli");
    EXPECT_EQ(focusName(*window), "runtimeChip-cli");
    EXPECT_TRUE(window->activeFocusItem()->property("visualFocus").toBool());
    press(*window, Qt::Key_Tab);
    EXPECT_EQ(focusName(*window), "runtimeChip-webApp");

    clickOn(*window, item(*window, "runtimeChip-all"));
    ASSERT_EQ(window->property("runtimeFilter").toString(), "");
    EXPECT_EQ(focusName(*window), "runtimeChip-all");
    press(*window, Qt::Key_Tab);
    EXPECT_EQ(focusName(*window), "runtimeChip-nativeApp");
}

INSTANTIATE_TEST_SUITE_P(SizesAndLanguages, CatalogueKeyboardTest,
                         ::testing::Values(WindowLayout{"en", 720, 480}, WindowLayout{"ko", 720, 480},
                                           WindowLayout{"en", 1024, 700}, WindowLayout{"ko", 1024, 700}),
                         windowLayoutName);
