// Every view of the hub and the sheet, driven by real keys and clicks from the smallest
// window up in both languages: at each Tab stop the focus shows, and each control
// drawn disabled is heard as unavailable.

#include "FocusAudit.h"
#include "StateAudit.h"
#include "WindowInputFixture.h"
#include "WindowLayout.h"

#include "HubFixture.h"
#include "QmlHarness.h"

#include <QAccessible>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <iostream>
#include <string>

using namespace Dorvale;
using namespace DorvaleTest;

namespace {

class FocusAndStateCheckTest : public WindowInputFixture, public ::testing::WithParamInterface<WindowLayout> {
protected:
    FocusAndStateCheckTest() { QAccessible::setActive(true); }

    static QQuickItem* item(QQuickWindow& window, const char* name) { return HubFixture::item(window, name); }

    /// Checks the view as drawn now: its disabled controls, then a Tab round.
    void check(QQuickWindow& window, AppModel& model, const std::string& view)
    {
        SCOPED_TRACE(view);
        QmlHarness::settle();
        const QString unavailable = model.text("common.unavailable", model.language());
        const QStringList unheard = disabledControlsHeardAsUsable(window, unavailable);
        EXPECT_TRUE(unheard.isEmpty()) << unheard.join("\n").toStdString();
        QStringList stops;
        const QStringList hidden = invisibleFocusStops(window, &stops);
        EXPECT_TRUE(hidden.isEmpty()) << hidden.join("\n").toStdString() << "\nstops: " << stops.join(", ").toStdString();
        EXPECT_GE(stops.size(), 2) << "Tab moves through the view";
        std::cout << view << ": " << stops.size() << " stops\n";
    }

    /// Gives the control the focus as Tab would and saves the window at the smallest size.
    void screenshotFocused(QQuickWindow& window, const char* control, const std::string& name)
    {
        QQuickItem* focused = item(window, control);
        ASSERT_NE(focused, nullptr);
        focused->forceActiveFocus(Qt::TabFocusReason);
        QmlHarness::settle();
        ASSERT_TRUE(focused->hasActiveFocus());
        if (GetParam().width == 720) {
            QmlHarness::screenshot(window, "focus-" + name + "-" + GetParam().language);
        }
    }

    void section(QQuickWindow& window, AppModel& model, const char* name)
    {
        clickOn(window, item(window, (std::string("sidebar-") + name).c_str()));
        settleHub(model);
        ASSERT_EQ(window.property("section").toString(), QString::fromLatin1(name));
    }

    /// The window that shows the open detail sheet: the hub, or its own.
    static QQuickWindow* detailHost(QQuickWindow& hub)
    {
        for (QWindow* shown : QGuiApplication::topLevelWindows()) {
            if (shown->objectName() == "productDetailWindow" && shown->isVisible()) {
                return qobject_cast<QQuickWindow*>(shown);
            }
        }
        return &hub;
    }
};

}  // namespace

TEST_P(FocusAndStateCheckTest, EveryTabStopShowsTheFocusAndEveryDisabledControlSaysSo)
{
    serveInstallable(3);
    recordInstall(1, "old");
    const WindowLayout layout = GetParam();

    {
        DorvaleApp app(setup());
        AppModel& model = app.model();
        QQuickWindow* window = openHub(app, layout.width, layout.height, layout.language);
        ASSERT_NE(window, nullptr);
        check(*window, model, "apps signed out");
        // The e-mail form is empty: its Sign in cannot act.
        section(*window, model, "account");
        ASSERT_FALSE(item(*window, "accountSignIn")->isEnabled());
        check(*window, model, "account signed out");
        screenshotFocused(*window, "accountEmail", "account-signed-out");
        // No card chosen and no token typed: neither of their buttons can act.
        item(*window, "accountVaultToggle")->forceActiveFocus(Qt::TabFocusReason);
        press(*window, Qt::Key_Space);
        ASSERT_TRUE(model.showVaultAdvanced());
        // The card block and its new-card link come with the vault's answer; the Tab round
        // looks at the view once that answer is in and laid out.
        QQuickItem* picker = item(*window, "dorvaleCredentialPicker");
        ASSERT_NE(picker, nullptr);
        ASSERT_TRUE(QmlHarness::waitFor([picker] {
            const QObject* source = picker->property("source").value<QObject*>();
            return source != nullptr && source->property("block") != QStringLiteral("loading");
        }));
        settleHub(model);
        ASSERT_FALSE(item(*window, "accountApplyToken")->isEnabled());
        ASSERT_FALSE(item(*window, "accountSignInVault")->isEnabled());
        check(*window, model, "account vault");
    }

    DorvaleApp app(setup());
    AppModel& model = app.model();
    QQuickWindow* window = openSignedInHub(app, layout.width, layout.height, layout.language);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(item(*window, "filterInstallableOnly")->property("checked").toBool());
    check(*window, model, "apps grid");
    screenshotFocused(*window, "filterInstallableOnly", "checked-filter");
    clickOn(*window, item(*window, "viewModeList"));
    check(*window, model, "apps list");
    clickOn(*window, item(*window, "viewModeGrid"));
    section(*window, model, "updates");
    check(*window, model, "updates");
    section(*window, model, "apps");

    // The sheet of a product not installed yet, each tab, and the empty inquiry form.
    QQuickItem* card = item(*window, "card-2");
    ASSERT_NE(card, nullptr);
    clickOn(*window, card, QPointF(card->width() / 2, 30));
    ASSERT_TRUE(QmlHarness::waitFor([&] { return HubFixture::shows(*detailHost(*window), "detailAction-install"); }, 60000));
    settleHub(model);
    QQuickWindow* sheet = detailHost(*window);
    // Its own window is named after the product, not like the hub.
    if (sheet != window) {
        EXPECT_EQ(sheet->title(), item(*sheet, "detailName")->property("text").toString());
        EXPECT_NE(sheet->title(), window->title());
    }
    // The install guide's tab reads like the install action; heard, the two differ.
    const QString installText = item(*sheet, "detailAction-install")->property("text").toString();
    EXPECT_EQ(item(*sheet, "detailTab-install")->property("text").toString(), installText);
    QAccessibleInterface* heardTab = QAccessible::queryAccessibleInterface(item(*sheet, "detailTab-install"));
    ASSERT_NE(heardTab, nullptr);
    EXPECT_NE(heardTab->text(QAccessible::Name), installText);
    screenshotFocused(*sheet, "detailAction-install", "sheet-install");
    for (const char* tab : {"overview", "install", "usage", "permissions"}) {
        const std::string name = std::string("detailTab-") + tab;
        clickOn(*sheet, item(*sheet, name.c_str()));
        check(*sheet, model, "sheet " + std::string(tab));
    }
    screenshotFocused(*sheet, "detailTab-install", "sheet-install-tab");
    clickOn(*sheet, item(*sheet, "detailInquiryButton"));
    ASSERT_TRUE(HubFixture::shows(*sheet, "inquiryEditor"));
    ASSERT_FALSE(item(*sheet, "inquirySend")->isEnabled());
    check(*sheet, model, "inquiry");
    press(*sheet, Qt::Key_Escape);
    press(*sheet, Qt::Key_Escape);
    ASSERT_TRUE(QmlHarness::waitFor([&] { return window->property("detailProductId").isNull(); }));

    QQuickWindow* settings = app.openSettingsWindow();
    ASSERT_NE(settings, nullptr);
    QmlHarness::show(*settings);
    settleHub(model);
    check(*settings, model, "settings");
    settings->close();
    QmlHarness::settle();
}

INSTANTIATE_TEST_SUITE_P(SizesAndLanguages, FocusAndStateCheckTest,
                         ::testing::Values(WindowLayout{"en", 720, 480}, WindowLayout{"ko", 720, 480},
                                           WindowLayout{"en", 1024, 700}, WindowLayout{"ko", 1024, 700}),
                         windowLayoutName);
