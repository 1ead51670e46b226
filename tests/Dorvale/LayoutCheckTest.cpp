// Every view of the hub, walked by mouse at the smallest, the default and a large
// window size in both languages: each control in reach, none drawn over another, each
// with a name a screen reader can say; each scroll area wholly shown, and each control
// clickable at its centre once the wheel has brought it into view.

#include "LayoutAudit.h"
#include "ReachAudit.h"
#include "WindowInputFixture.h"
#include "WindowLayout.h"

#include "HubFixture.h"
#include "WindowLayout.h"
#include "QmlHarness.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <string>

using namespace Dorvale;
using namespace DorvaleTest;

namespace {

using Layout = WindowLayout;

class LayoutCheckTest : public WindowInputFixture, public ::testing::WithParamInterface<Layout> {
protected:
    LayoutCheckTest() { QAccessible::setActive(true); }

    static QQuickItem* item(QQuickWindow& window, const char* name) { return HubFixture::item(window, name); }

    /// Audits the window as drawn now, wheels through its scroll areas and tries a click
    /// at every control, and records the view as walked.
    void audit(QQuickWindow& window, const std::string& view)
    {
        SCOPED_TRACE(view);
        QmlHarness::settle();
        const QStringList faults = layoutFaults(window);
        EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
        const QStringList unreachable = reachFaults(window);
        EXPECT_TRUE(unreachable.isEmpty()) << unreachable.join("\n").toStdString();
        m_walked.push_back(view);
        if (GetParam().width == 720) {
            std::string name = "layout-" + view + "-" + GetParam().language;
            std::replace(name.begin(), name.end(), ' ', '-');
            QmlHarness::screenshot(window, name);
        }
    }

    void section(QQuickWindow& window, AppModel& model, const char* name)
    {
        clickOn(window, item(window, (std::string("sidebar-") + name).c_str()));
        settleHub(model);
        ASSERT_EQ(window.property("section").toString(), QString::fromLatin1(name));
    }

    QQuickWindow* open(DorvaleApp& app)
    {
        QQuickWindow* window = openHub(app, GetParam().width, GetParam().height, GetParam().language);
        if (window != nullptr) {
            EXPECT_EQ(window->width(), GetParam().width);
            EXPECT_EQ(window->height(), GetParam().height);
        }
        return window;
    }

    /// The window that shows the open detail sheet: the hub, or its own where the hub
    /// is too small for it.
    static QQuickWindow* detailHost(QQuickWindow& hub)
    {
        for (QWindow* shown : QGuiApplication::topLevelWindows()) {
            if (shown->objectName() == "productDetailWindow" && shown->isVisible()) {
                return qobject_cast<QQuickWindow*>(shown);
            }
        }
        return &hub;
    }

    void settingsWindow(DorvaleApp& app, const std::string& view)
    {
        QQuickWindow* settings = app.openSettingsWindow();
        ASSERT_NE(settings, nullptr);
        QmlHarness::show(*settings);
        settleHub(app.model());
        audit(*settings, view);
        settings->close();
        QmlHarness::settle();
    }

    /// Visible items whose object name starts so, in the order they are drawn.
    static QList<QQuickItem*> itemsNamedFrom(QQuickItem& below, const QString& prefix)
    {
        QList<QQuickItem*> found;
        for (QQuickItem* child : below.childItems()) {
            if (child->isVisible() && child->objectName().startsWith(prefix)) {
                found << child;
            }
            found << itemsNamedFrom(*child, prefix);
        }
        return found;
    }

    std::vector<std::string> m_walked;
};

}  // namespace

TEST_P(LayoutCheckTest, EveryViewKeepsItsControlsInReachApartAndNamed)
{
    // Product 1 installed from an older bundle: it offers update, open and delete.
    serveInstallable(3);
    recordInstall(1, "old");

    {
        DorvaleApp app(setup());
        QQuickWindow* window = open(app);
        ASSERT_NE(window, nullptr);
        audit(*window, "apps signed out");
        section(*window, app.model(), "account");
        audit(*window, "account signed out");
        // Tab into it, which scrolls it into view, then click it.
        item(*window, "accountVaultToggle")->forceActiveFocus(Qt::TabFocusReason);
        QmlHarness::settle();
        clickOn(*window, item(*window, "accountVaultToggle"));
        ASSERT_TRUE(app.model().showVaultAdvanced());
        settleHub(app.model());
        audit(*window, "account signed out vault");
        section(*window, app.model(), "updates");
        audit(*window, "updates signed out");
        settingsWindow(app, "settings");
    }

    DorvaleApp app(setup());
    AppModel& model = app.model();
    signInHub(model);
    QQuickWindow* window = open(app);
    ASSERT_NE(window, nullptr);
    clickOn(*window, item(*window, "filterConsumerReadyOnly"));
    ASSERT_FALSE(window->property("showConsumerReadyOnly").toBool());
    audit(*window, "apps grid");
    clickOn(*window, item(*window, "viewModeList"));
    audit(*window, "apps list");
    clickOn(*window, item(*window, "viewModeGrid"));
    section(*window, model, "account");
    audit(*window, "account signed in");
    section(*window, model, "updates");
    audit(*window, "updates signed in");

    // The card's menu, then the delete confirmation from it.
    section(*window, model, "apps");
    QQuickItem* card = item(*window, "card-1");
    ASSERT_NE(card, nullptr);
    QTest::mouseClick(window, Qt::RightButton, Qt::NoModifier, card->mapToScene(QPointF(card->width() / 2, 30)).toPoint());
    QmlHarness::settle();
    audit(*window, "card menu");
    clickOn(*window, item(*window, "cardMenu-delete"));
    QmlHarness::settle();
    ASSERT_TRUE(HubFixture::shows(*window, "deleteAppConfirm"));
    audit(*window, "delete confirmation");
    clickOn(*window, item(*window, "deleteAppCancel"));
    QmlHarness::settle();

    // The detail sheet, each of its tabs, and the inquiry form over it.
    card = item(*window, "card-2");
    clickOn(*window, card, QPointF(card->width() / 2, 30));
    ASSERT_TRUE(QmlHarness::waitFor([&] { return HubFixture::shows(*detailHost(*window), "detailStatusChip"); }, 60000));
    settleHub(model);
    QQuickWindow* sheet = detailHost(*window);
    EXPECT_EQ(sheet != window, window->property("detailInOwnWindow").toBool());
    if (GetParam().height == 480) {
        EXPECT_NE(sheet, window) << "a hub lower than the sheet shows it in a window of its own";
    }
    const QList<QQuickItem*> tabs = itemsNamedFrom(*sheet->contentItem(), "detailTab-");
    ASSERT_GE(tabs.size(), 2);
    for (QQuickItem* tab : tabs) {
        clickOn(*sheet, tab);
        audit(*sheet, "detail " + tab->objectName().mid(10).toStdString());
    }
    // The lightbox over the sheet (the store serves no gallery: its fallback picture).
    QObject* detail = QmlHarness::find(*sheet, "productDetail");
    ASSERT_NE(detail, nullptr);
    detail->setProperty("selectedGallery", QVariantMap{{"title", "Picture"}, {"source", ""}});
    ASSERT_TRUE(QmlHarness::waitFor([&] { return HubFixture::shows(*sheet, "detailLightboxTitle"); }));
    audit(*sheet, "detail lightbox");
    press(*sheet, Qt::Key_Escape);
    ASSERT_FALSE(HubFixture::shows(*sheet, "detailLightboxTitle"));
    clickOn(*sheet, item(*sheet, "detailInquiryButton"));
    ASSERT_TRUE(HubFixture::shows(*sheet, "inquiryEditor"));
    audit(*sheet, "detail inquiry");
    press(*sheet, Qt::Key_Escape);
    press(*sheet, Qt::Key_Escape);
    ASSERT_TRUE(QmlHarness::waitFor([&] { return window->property("detailProductId").isNull(); }));
    settingsWindow(app, "settings signed in");

    // Developer tools on: their two sections and the settings that go with them.
    m_home.setEnv("VARN_DEV", "1");
    model.setShowDeveloperTools(true);
    settleHub(model);
    section(*window, model, "fleet");
    audit(*window, "fleet");
    section(*window, model, "validation");
    audit(*window, "validation");
    settingsWindow(app, "settings developer");

    std::string walked;
    for (const std::string& view : m_walked) {
        walked += (walked.empty() ? "" : ", ") + view;
    }
    std::cout << "walked: " << walked << "\n";
}

INSTANTIATE_TEST_SUITE_P(SizesAndLanguages, LayoutCheckTest,
                         ::testing::Values(Layout{"en", 720, 480}, Layout{"ko", 720, 480}, Layout{"en", 860, 560},
                                           Layout{"ko", 860, 560}, Layout{"en", 1440, 900}, Layout{"ko", 1440, 900}),
                         windowLayoutName);
