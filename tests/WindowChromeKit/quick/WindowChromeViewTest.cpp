/*
 * Loads the column catalogs, the flow layout and a menu window in real Qt Quick windows and
 * compares what they show with the expected ids, titles, widths and positions. Catalog tests
 * create a localization object first, hand it to the QML root as loc, show the window and then
 * read the items by object name. Two tests use the C++ class behind the catalogs without a window.
 * The last ones check window sizing, the single-instance handshake and the removal of the
 * new-window command. Settings that reach beyond one window, such as environment variables and the
 * quit flag, are put back at the end.
 */
#include "KitViewSupport.h"

#include "QuickFixture.h"

#include "ColumnCatalogChrome.h"
#include "QtWindowAppDelegate.h"

#include "AppWindowKit/SingleInstanceGuard.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQuickItem>
#include <QTest>

#include <cmath>
#include <filesystem>

using namespace DorvaleTest;

namespace {

// Adds a loader for the two-column window and a reader for column widths to the shared fixture,
// whose m_home supplies the folder and the environment.
class WindowChromeViewTest : public QuickFixture {
protected:
    // The extra text is placed inside the catalog element, so a test can set one more property
    // there. The localization object is passed by pointer and belongs to the caller, which must
    // keep it alive as long as the window uses it.
    QQuickWindow* loadTwoColumn(QmlHarness& harness, KitLocalization& localization, const QString& extra = {})
    {
        return loadKitView(harness, QStringLiteral(R"(
    property var loc: null
    TwoColumnCatalog {
        objectName: "catalog"
        anchors.fill: parent
        file: "Dorvale/DorvaleHubView"
        loc: root.loc
        %1
        sidebar: Component { Rectangle { color: "#eef2f7"; Label { anchors.centerIn: parent; objectName: "sidebarText"; text: "사이드바 내용" } } }
        detail: Component { Rectangle { color: "#ffffff"; Label { anchors.centerIn: parent; text: "Detail content" } } }
    })").arg(extra),
                           {{QStringLiteral("loc"), QVariant::fromValue<QObject*>(&localization.loc)}}, 900, 400);
    }
    static double number(QQuickWindow& window, const char* name, const char* attached)
    {
        // SplitView's attached properties live on an attached object of the column item.
        QObject* column = findObject(window, QString::fromLatin1(name));
        EXPECT_NE(column, nullptr) << name;
        if (column == nullptr) {
            // ASSERT macros need a void function, so failures are recorded by hand. NAN equals no
            // number, which makes the caller's comparison fail too.
            return NAN;
        }
        // The attached object is a child of the column. Its C++ type is private to Qt, so it is
        // recognised by part of its class name.
        for (QObject* child : column->children()) {
            if (QString::fromLatin1(child->metaObject()->className()).contains(u"SplitViewAttached")) {
                return child->property(attached).toDouble();
            }
        }
        ADD_FAILURE() << "no SplitView attached object on " << name;
        return NAN;
    }
};

}  // namespace

TEST_F(WindowChromeViewTest, TwoColumnCatalogCarriesIdsTitlesAndWidthsInBothLanguages)
{
    struct Case {
        const char* stored;
        const char* preferred;  // LANGUAGE of the environment
        const char* sidebar;
        const char* detail;
    };
    // A stored "ko" or "en" wins over the environment. "system" follows LANGUAGE, a
    // colon-separated list in order of preference, so "en:ko" gives English.
    const Case cases[] = {
        {"ko", "en", "사이드바", "상세"},
        {"en", "ko", "Sidebar", "Detail"},
        {"system", "ko_KR", "사이드바", "상세"},
        {"system", "en:ko", "Sidebar", "Detail"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " / " + c.preferred);
        // Set before the localization object is created, so the value is already in place whenever
        // that object reads it.
        m_home.setEnv("LANGUAGE", std::string(c.preferred));
        KitLocalization localization(m_home.path());
        ASSERT_TRUE(localization.loc.setLanguage(QString::fromLatin1(c.stored)));
        QmlHarness harness;
        QQuickWindow* window = loadTwoColumn(harness, localization);
        ASSERT_NE(window, nullptr);
        QmlHarness::show(*window);

        EXPECT_EQ(countObjects(*window, "Dorvale.sidebar"), 1);
        EXPECT_EQ(countObjects(*window, "Dorvale.content"), 1);
        EXPECT_EQ(countObjects(*window, "Dorvale.inspector"), 0) << "the inspector record is shown nowhere";
        // Needed as an item and not just as an object, because the real width is read further
        // down.
        QQuickItem* sidebar = qobject_cast<QQuickItem*>(findObject(*window, "Dorvale.sidebar"));
        ASSERT_NE(sidebar, nullptr);
        EXPECT_EQ(accessibleName(*window, "Dorvale.sidebar"), QString::fromUtf8(c.sidebar));
        EXPECT_EQ(accessibleName(*window, "Dorvale.content"), QString::fromUtf8(c.detail));

        EXPECT_EQ(number(*window, "Dorvale.sidebar", "minimumWidth"), 220);
        EXPECT_EQ(number(*window, "Dorvale.sidebar", "preferredWidth"), 250);
        EXPECT_EQ(number(*window, "Dorvale.sidebar", "maximumWidth"), 360);
        EXPECT_EQ(number(*window, "Dorvale.content", "minimumWidth"), 360);
        EXPECT_EQ(number(*window, "Dorvale.content", "preferredWidth"), 480);  // the larger of 360 and 480
        // The laid-out width, not just the requested one: 250 and 480 fit into the 900 wide
        // window, so the sidebar gets exactly what it prefers.
        EXPECT_EQ(sidebar->width(), 250);
        // The picture's name holds just the stored choice, so the two "system" cases would write
        // to the same name.
        if (std::string(c.stored) != "system") {
            QmlHarness::screenshot(*window, std::string("two-column-catalog-") + c.stored);
        }
    }
    // The environment belongs to the whole process, so the LANGUAGE value from the loop must not
    // carry over to later tests.
    m_home.setEnv("LANGUAGE", std::nullopt);
}

TEST_F(WindowChromeViewTest, TheDetailIdealIsAtLeast480AndALanguageChangeRetitlesAtOnce)
{
    KitLocalization localization(m_home.path());
    ASSERT_TRUE(localization.loc.setLanguage("ko"));
    // Each pair is a content minimum and the ideal expected from it, the larger of that minimum
    // and 480: one case above the floor, one below.
    for (const auto& [contentMin, ideal] : {std::pair{600.0, 600.0}, std::pair{100.0, 480.0}}) {
        SCOPED_TRACE(contentMin);
        QmlHarness harness;
        // The parentheses make QML read the braces as an object and not as a block of code. The
        // object has a single key; the rest must come from the preset.
        QQuickWindow* window =
            loadTwoColumn(harness, localization, QStringLiteral("metrics: ({contentMin: %1})").arg(contentMin));
        ASSERT_NE(window, nullptr);
        QmlHarness::show(*window);
        EXPECT_EQ(number(*window, "Dorvale.content", "minimumWidth"), contentMin);
        EXPECT_EQ(number(*window, "Dorvale.content", "preferredWidth"), ideal);
        EXPECT_EQ(number(*window, "Dorvale.sidebar", "preferredWidth"), 250) << "other metrics keep the preset";

        // The window is already showing and is not loaded again, so the new titles have to arrive
        // through the catalog's bindings.
        ASSERT_TRUE(localization.loc.setLanguage("en"));
        EXPECT_EQ(accessibleName(*window, "Dorvale.sidebar"), "Sidebar");
        EXPECT_EQ(accessibleName(*window, "Dorvale.content"), "Detail");
        // Also leaves the shared localization object in Korean, so the switch to English in the
        // next round is a real change.
        ASSERT_TRUE(localization.loc.setLanguage("ko"));
        EXPECT_EQ(accessibleName(*window, "Dorvale.sidebar"), QStringLiteral("사이드바"));
    }
}

TEST_F(WindowChromeViewTest, ThreeColumnCatalogShowsItsTrailingPaneByChrome)
{
    KitLocalization localization(m_home.path());
    struct Case {
        const char* chrome;
        bool presented;
        bool trailingVisible;
        const char* koTitle;
        const char* enTitle;
    };
    // With the "inspector" chrome the flag decides whether the third pane shows. With "cascade"
    // the pane stays visible although the flag is false, and it is titled as detail.
    const Case cases[] = {
        {"inspector", true, true, "검사", "Inspector"},
        {"inspector", false, false, "검사", "Inspector"},
        {"cascade", false, true, "상세", "Detail"},  // the binding is never read
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.chrome) + (c.presented ? " presented" : " hidden"));
        for (const char* language : {"ko", "en"}) {
            ASSERT_TRUE(localization.loc.setLanguage(language));
            QmlHarness harness;
            // Both placeholders are filled in one call. The leading slash in the file must not
            // matter: the app name is still "Fleet". At 1400 the preferred widths 250, 480 and
            // 340, together 1070, have room to spare.
            QQuickWindow* window = loadKitView(harness, QStringLiteral(R"(
    property var loc: null
    ThreeColumnCatalog {
        objectName: "catalog"
        anchors.fill: parent
        file: "/Fleet/Window"
        loc: root.loc
        chrome: "%1"
        inspectorPresented: %2
        sidebar: Component { Rectangle { color: "#eef2f7" } }
        content: Component { Rectangle { color: "#ffffff" } }
        trailing: Component { Rectangle { color: "#f7f3ea" } }
    })").arg(QString::fromLatin1(c.chrome), c.presented ? "true" : "false"),
                                                   {{QStringLiteral("loc"), QVariant::fromValue<QObject*>(&localization.loc)}},
                                                   1400, 400);
            ASSERT_NE(window, nullptr);
            QmlHarness::show(*window);
            const QVariantList columns = property(*window, "catalog", "columns").toList();
            // Has to stop the test on a wrong size, because the next lines index into the list.
            ASSERT_EQ(columns.size(), 3);
            EXPECT_EQ(columns[0].toMap()["identifier"].toString(), "Fleet.sidebar");
            EXPECT_EQ(columns[1].toMap()["identifier"].toString(), "Fleet.content");
            EXPECT_EQ(columns[2].toMap()["identifier"].toString(), "Fleet.inspector");
            // The identifier stays "Fleet.inspector" in both chromes; just the title depends on
            // the chrome and the language.
            EXPECT_EQ(accessibleName(*window, "Fleet.inspector"),
                      QString::fromUtf8(std::string(language) == "ko" ? c.koTitle : c.enTitle));
            EXPECT_EQ(property(*window, "Fleet.inspector", "visible").toBool(), c.trailingVisible);
            // Holds for the hidden pane too: its widths stay set while it is not visible.
            EXPECT_EQ(number(*window, "Fleet.inspector", "preferredWidth"), 340);
            EXPECT_EQ(number(*window, "Fleet.inspector", "maximumWidth"), 520);
            // The name includes the chrome, the hidden state and the language, so the six pictures
            // do not overwrite one another.
            QmlHarness::screenshot(*window, std::string("three-column-catalog-") + c.chrome + (c.presented ? "" : "-hidden")
                                                + "-" + language);
        }
    }
}

TEST(ColumnCatalogChromeTest, TitlesFollowTheStoredChoiceAndPreferredLanguages)
{
    struct Case {
        const char* stored;
        QStringList preferred;
        const char* sidebar;
    };
    // Both "fr" and the empty string fall back to the preferred languages. There the first match
    // counts, so "en-US" before "ko-KR" gives English, and an empty list gives English as well.
    const Case cases[] = {
        {"fr", {"ko-KR"}, "사이드바"},  // not a choice: system
        {"system", {"en-US", "ko-KR"}, "Sidebar"},
        {"system", {}, "Sidebar"},
        {"ko", {"en"}, "사이드바"},
        {"", {"ko"}, "사이드바"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // A new object for each case, with file, stored choice and preferred languages set before
        // columns() is read, so no case sees the language of the one before.
        Dorvale::ColumnCatalogChrome chrome;
        chrome.setFile(QStringLiteral("Dorvale/DorvaleHubView"));
        chrome.setLanguageRaw(QString::fromLatin1(c.stored));
        chrome.setPreferredLanguages(c.preferred);
        EXPECT_EQ(chrome.columns()[0].toMap()["label"].toString(), QString::fromUtf8(c.sidebar));
    }
}

TEST(ColumnCatalogChromeTest, SurfacesRoundTripAndBadFormsAreRefused)
{
    // Pairs a file identifier with the app name expected from it: the first non-empty part between
    // slashes, or "app" when there is none.
    for (const auto& [file, app] : {std::pair{"Dorvale/DorvaleHubView", "Dorvale"}, std::pair{"/Dorvale/DorvaleHubView", "Dorvale"},
                                    std::pair{"Solo", "Solo"}, std::pair{"", "app"}, std::pair{"///", "app"}}) {
        SCOPED_TRACE(file);
        Dorvale::ColumnCatalogChrome chrome;
        chrome.setFile(QString::fromLatin1(file));
        const QVariantList surfaces = chrome.surfaces();
        ASSERT_EQ(surfaces.size(), 3);
        // Listed in the order of surfaces(), so one index serves both lists. The names double as
        // id endings and as the untranslated titles.
        const char* panes[] = {"sidebar", "content", "inspector"};
        for (int index = 0; index < 3; ++index) {
            const QVariantMap surface = surfaces[index].toMap();
            EXPECT_EQ(surface["id"].toString(), QString::fromLatin1(app) + "." + panes[index]);
            EXPECT_EQ(surface["title"].toString(), QString::fromLatin1(panes[index]));
            EXPECT_EQ(surface["source"].toString(), QString::fromLatin1(file));
            EXPECT_EQ(surface["readCommand"].toString(), "status --json");
            // Encoding, then decoding, gives the same record back.
            QVariantMap decoded = Dorvale::ColumnCatalogChrome::decodeSurface(Dorvale::ColumnCatalogChrome::encodeSurface(surface));
            // take() reads the flag and removes it in one step. What is left must be exactly the
            // four fields, or the comparison with the surface fails.
            EXPECT_TRUE(decoded.take("ok").toBool());
            EXPECT_EQ(decoded, surface);
        }
    }
    // A QVariantMap sorts its keys, which would put readCommand before source and title. The text
    // must still come out in the record's own order.
    EXPECT_EQ(Dorvale::ColumnCatalogChrome::encodeSurface(
                  {{"id", "a.sidebar"}, {"title", "t"}, {"source", "s"}, {"readCommand", "status --json"}}),
              R"({"id":"a.sidebar","title":"t","source":"s","readCommand":"status --json"})");
    struct Bad {
        const char* json;
        bool ok;
    };
    // Missing, mistyped and null fields are refused like text that is not JSON, while an extra key
    // is accepted.
    for (const Bad& bad : {Bad{R"({"id":"a","title":"t","source":"s"})", false},
                           Bad{R"({"id":"a","title":"t","source":"s","readCommand":7})", false},
                           Bad{R"({"id":"a","title":"t","source":"s","readCommand":null})", false},
                           Bad{R"({"id":"a","title":"t","source":"s","readCommand":"r","extra":1})", true},
                           Bad{"not json", false}}) {
        SCOPED_TRACE(bad.json);
        const QVariantMap decoded = Dorvale::ColumnCatalogChrome::decodeSurface(QString::fromLatin1(bad.json));
        EXPECT_EQ(decoded["ok"].toBool(), bad.ok);
        // A refusal is returned, not thrown: ok is false and an error entry is present. On success
        // there must be no such entry.
        EXPECT_EQ(decoded.contains("error"), !bad.ok);
    }
}

TEST(FlowLayoutViewTest, WrapsItemsAtTheWidthAndKeepsAnOversizedItemWhole)
{
    struct Case {
        const char* name;
        int width;
        QList<QSize> items;
        QList<QPoint> positions;
        double height;
    };
    // Spacing is 10. In "wraps" the second item starts at 40 + 10 = 50 and ends at exactly 100,
    // which still fits; the third goes below the 30 high row to y 40, and the height is 40 + 10 =
    // 50. In "too wide alone" the 150 wide item gets its own row at y 20, and the next starts at
    // 20 + 20 + 10 = 50. With no width each item has a row of its own, giving 10 + 10 + 15 = 35.
    const Case cases[] = {
        {"one row", 200, {{40, 20}, {50, 30}}, {{0, 0}, {50, 0}}, 30},
        {"wraps", 100, {{40, 20}, {50, 30}, {30, 10}}, {{0, 0}, {50, 0}, {0, 40}}, 50},
        {"too wide alone", 100, {{30, 10}, {150, 20}, {20, 10}}, {{0, 0}, {0, 20}, {0, 50}}, 60},
        {"no width", 0, {{30, 10}, {20, 15}}, {{0, 0}, {0, 20}}, 35},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QmlHarness harness;
        QQuickWindow* window = loadKitView(harness, QStringLiteral(R"(
    property var sizes: []
    FlowLayout {
        objectName: "flow"
        width: %1
        spacing: 10
        Repeater {
            model: root.sizes
            Rectangle {
                required property var modelData
                required property int index
                objectName: "cell" + index
                implicitWidth: modelData.width
                implicitHeight: modelData.height
                color: "#4a7bd0"
            }
        }
    })").arg(c.width),
                                               {}, 240, 120);
        ASSERT_NE(window, nullptr);
        QVariantList sizes;
        // The QML delegate reads width and height from modelData, so each size becomes a map with
        // those two keys.
        for (const QSize& size : c.items) {
            sizes.push_back(QVariantMap{{"width", size.width()}, {"height", size.height()}});
        }
        // The root starts with an empty list, so the Repeater creates its cells here, after
        // loading. They can be looked up by name just after this.
        window->setProperty("sizes", sizes);
        QmlHarness::show(*window);
        QmlHarness::settle();
        for (int index = 0; index < c.items.size(); ++index) {
            auto* cell = qobject_cast<QQuickItem*>(findObject(*window, QStringLiteral("cell%1").arg(index)));
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->position().toPoint(), c.positions[index]) << index;
            // The size is compared as well as the position, since an item wider than the layout
            // must be neither shrunk nor clipped to 100.
            EXPECT_EQ(cell->size().toSize(), c.items[index]) << index;
        }
        EXPECT_EQ(property(*window, "flow", "implicitHeight").toDouble(), c.height);
        if (std::string(c.name) == "wraps") {
            QmlHarness::screenshot(*window, "flow-layout");
        }
    }
}

TEST_F(WindowChromeViewTest, WindowDelegateSizesTheWindowAndAnswersActivation)
{
    QmlHarness harness;
    // The 300 by 150 item gives the content a known implicit size, from which the window's minimum
    // is expected to follow.
    QQuickWindow* window = loadKitView(harness, R"(
    ColumnLayout {
        Label { text: "content" }
        Item { implicitWidth: 300; implicitHeight: 150 }
    })");
    ASSERT_NE(window, nullptr);
    Dorvale::QtWindowAppDelegate::applyStandardSizing(window, 640, 420);
    QmlHarness::show(*window);
    EXPECT_EQ(window->size(), QSize(640, 420));
    // At least, not equal: the label and the spacing add to the size of the content.
    EXPECT_GE(window->minimumWidth(), 300);
    EXPECT_GE(window->minimumHeight(), 150);

    // The flag belongs to the whole application, so its value is kept here and put back after the
    // delegates are gone.
    const bool quitBefore = QGuiApplication::quitOnLastWindowClosed();
    // The runtime folder is moved into the test's home and created before the first delegate
    // starts, so the instance check has a folder of its own to work in.
    m_home.setEnv("XDG_RUNTIME_DIR", m_home.file("runtime"));
    std::filesystem::create_directories(m_home.file("runtime"));
    {
        // The inner block destroys both delegates before the quit flag and the runtime folder are
        // put back.
        Dorvale::QtWindowAppDelegate delegate(std::string("net.kelvane.kitviews-probe"), nullptr);
        delegate.setEnforcesSingleInstance(true);
        delegate.setTerminatesAfterLastWindowClosed(false);
        ASSERT_TRUE(delegate.willFinishLaunching()) << "the first instance goes on";
        EXPECT_TRUE(delegate.isListening());
        // The quit flag is checked after this call, which completes the launch sequence begun by
        // willFinishLaunching().
        delegate.didFinishLaunching();
        EXPECT_FALSE(QGuiApplication::quitOnLastWindowClosed());

        int activations = 0;
        QObject::connect(&delegate, &Dorvale::QtWindowAppDelegate::activated, [&] { ++activations; });
        // A later launch finds it and asks it forward.
        EXPECT_TRUE(AppWindowKit::SingleInstanceGuard::isDuplicate(true, std::string("net.kelvane.kitviews-probe")));
        // The request reaches the delegate through the event loop, so the signal cannot be
        // expected at once and the test waits for it.
        EXPECT_TRUE(QmlHarness::waitFor([&] { return activations == 1; }));

        // Without an id there is nothing to compare with other instances, so the launch goes on
        // and no listener is opened, although enforcement is on.
        Dorvale::QtWindowAppDelegate unnamed(std::string(), nullptr);
        unnamed.setEnforcesSingleInstance(true);
        EXPECT_TRUE(unnamed.willFinishLaunching()) << "no bundle id is never a duplicate";
        EXPECT_FALSE(unnamed.isListening());
    }
    QGuiApplication::setQuitOnLastWindowClosed(quitBefore);
    m_home.setEnv("XDG_RUNTIME_DIR", std::nullopt);
}

TEST_F(WindowChromeViewTest, ASingleWindowOffersNoCommandForAFurtherWindow)
{
    // The first round is the control: it shows that the menu entry and its shortcut work, so their
    // absence in the second round means something.
    for (const bool single : {false, true}) {
        SCOPED_TRACE(single ? "single window" : "standard window");
        QmlHarness harness;
        // The sceneCommandPlace property marks the action to be removed. "Other" does not have it
        // and must stay.
        QQuickWindow* window = loadKitView(harness, R"(
    property int newWindows: 0
    property int others: 0
    menuBar: MenuBar {
        Menu {
            objectName: "fileMenu"
            title: "File"
            Action {
                property string sceneCommandPlace: "newItem"
                text: "New Window"
                shortcut: "Ctrl+N"
                onTriggered: root.newWindows += 1
            }
            Action { text: "Other"; shortcut: "Ctrl+O"; onTriggered: root.others += 1 }
        }
    }
    Label { text: "content" })");
        ASSERT_NE(window, nullptr);
        // Returns how many commands were taken away. The control round passes null, which changes
        // nothing and returns 0.
        EXPECT_EQ(Dorvale::QtWindowAppDelegate::applySingleWindow(single ? window : nullptr), single ? 1 : 0);
        QmlHarness::show(*window);
        window->requestActivate();
        // Shortcuts go to the active window, so key presses sent before activation could be lost
        // and the counts would prove nothing.
        ASSERT_TRUE(QmlHarness::waitFor([&] { return window->isActive(); }));
        EXPECT_EQ(property(*window, "fileMenu", "count").toInt(), single ? 1 : 2);

        QTest::keyClick(window, Qt::Key_N, Qt::ControlModifier);
        QTest::keyClick(window, Qt::Key_O, Qt::ControlModifier);
        QmlHarness::settle();
        // Removing the entry has to disable its shortcut too: Ctrl+N counts once in the control
        // round and not at all for a single window.
        EXPECT_EQ(window->property("newWindows").toInt(), single ? 0 : 1);
        EXPECT_EQ(window->property("others").toInt(), 1) << "the other commands stay";
    }
}
