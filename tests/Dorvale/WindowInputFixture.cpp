/*
 * Opens the hub's windows in tests and drives them with simulated clicks and key presses. Sign-in
 * and the served catalogue prepare the keychain and the store's scripted replies, so a test sets
 * them up before it opens a window. Opening then picks the language, sizes the window and waits
 * for the model and the drawing to settle. The click and key helpers settle after their events, so
 * focus and visibility can be read straight afterwards.
 */
#include "WindowInputFixture.h"

#include "HubFixture.h"
#include "QmlHarness.h"

#include "DeviceSignInKit/DeviceAccountManager.h"

#include <QGuiApplication>
#include <QTest>

#include <gtest/gtest.h>

using namespace DorvaleTest;

WindowInputFixture::WindowInputFixture()
{
    m_home.setEnv("VARN_DEV", std::nullopt);
}

void WindowInputFixture::signInHub(Dorvale::AppModel& model)
{
    // Kept once per home: a second application over it finds the token there.
    if (!m_tokenKept) {
        // A failed assertion leaves only this function: the flag stays false and signIn is
        // skipped, while the caller carries on.
        ASSERT_TRUE(m_keychain
                        .add(std::string(DeviceSignInKit::DeviceAccountManager::keychainService),
                             std::string(DeviceSignInKit::DeviceAccountManager::account), "token", "aku", std::nullopt)
                        .ok());
        m_tokenKept = true;
    }
    signIn(model);
}

void WindowInputFixture::serveInstallable(int count)
{
    // Ids start at 1, so a count of 2 serves "Product 1" and "Product 2"; a count of 0 still
    // serves a catalogue, an empty one.
    std::vector<std::string> items;
    for (int id = 1; id <= count; ++id) {
        items.push_back(item(id, "Product " + std::to_string(id), serveBundle(id, "v1")));
        m_server.reply("GET", "/api/products/" + std::to_string(id) + "/detail",
                       TestSupport::ScriptedReply{.body = R"({"detail_html":"<p>A product to try.</p>"})"});
    }
    serveCatalogue(items);
}

QQuickWindow* WindowInputFixture::openHub(Dorvale::DorvaleApp& app, int width, int height, const char* language)
{
    // Expected, not asserted: a refused language fails the test but the window still opens.
    EXPECT_TRUE(app.model().setLanguage(QString::fromLatin1(language)));
    QQuickWindow* window = HubFixture::openWindow(app);
    if (window != nullptr) {
        window->resize(width, height);
        // Settling comes after the resize, so the layout for the new size is done before the
        // caller looks at it.
        settleHub(app.model());
    }
    return window;
}

QQuickWindow* WindowInputFixture::openSignedInHub(Dorvale::DorvaleApp& app, int width, int height,
                                                 const char* language)
{
    signInHub(app.model());
    QQuickWindow* window = openHub(app, width, height, language);
    if (window != nullptr) {
        // This is a property of the window, so it can only be set once openHub has returned one;
        // the changed list then needs its own settling.
        window->setProperty("showConsumerReadyOnly", false);
        QmlHarness::settle();
    }
    return window;
}

QQuickWindow* WindowInputFixture::shownWindow(const char* objectName)
{
    for (QWindow* shown : QGuiApplication::topLevelWindows()) {
        // A hidden window of the same name is passed over and the search goes on.
        if (shown->objectName() == QLatin1String(objectName) && shown->isVisible()) {
            return qobject_cast<QQuickWindow*>(shown);
        }
    }
    return nullptr;
}

void WindowInputFixture::clickOn(QQuickWindow& window, QQuickItem* item, QPointF at)
{
    ASSERT_NE(item, nullptr);
    // Only a negative x selects the centre: a 100 by 40 item is clicked at (50, 20), while (0, 0)
    // is its real top left corner.
    const QPointF local = at.x() < 0 ? QPointF(item->width() / 2, item->height() / 2) : at;
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, item->mapToScene(local).toPoint());
    QmlHarness::settle();
}

void WindowInputFixture::press(QQuickWindow& window, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(&window, key, modifiers);
    QmlHarness::settle();
}

void WindowInputFixture::type(QQuickWindow& window, const char* letters)
{
    for (const char* letter = letters; *letter != '\0'; ++letter) {
        QTest::keyClick(&window, *letter);
    }
    QmlHarness::settle();
}

void WindowInputFixture::signInByKeys(QQuickWindow& window)
{
    // The reply has to be in place before Return sends the form.
    m_server.reply("POST", "/api/cli/login", TestSupport::ScriptedReply{.body = R"({"account_token":"mailed"})"});
    QQuickItem* email = HubFixture::item(window, "accountEmail");
    ASSERT_NE(email, nullptr);
    email->forceActiveFocus(Qt::TabFocusReason);
    type(window, "a@b.c");
    // The password field is reached by Tab, so the form must keep it next after the email.
    press(window, Qt::Key_Tab);
    type(window, "pw");
    press(window, Qt::Key_Return);
}

QQuickItem* WindowInputFixture::part(QQuickWindow& window, const QString& entry, const QString& name)
{
    // Looking inside the entry first keeps a control of the same name in another card from being
    // found.
    QQuickItem* holder = HubFixture::item(window, entry);
    return holder != nullptr ? HubFixture::item(*holder, name) : nullptr;
}

bool WindowInputFixture::drawn(const QQuickItem* item)
{
    // An item's opacity does not include that of its parents, so each holder is checked too. The
    // loop does not run for null, which answers true.
    for (; item != nullptr; item = item->parentItem()) {
        if (!item->isVisible() || item->opacity() <= 0) {
            return false;
        }
    }
    return true;
}

QString WindowInputFixture::focusName(QQuickWindow& window)
{
    for (const QQuickItem* at = window.activeFocusItem(); at != nullptr; at = at->parentItem()) {
        if (!at->objectName().isEmpty()) {
            return at->objectName();
        }
    }
    return {};
}

QStringList WindowInputFixture::tabWalk(QQuickWindow& window, bool forward, int limit)
{
    QStringList names;
    const QQuickItem* start = window.activeFocusItem();
    for (int step = 0; step < limit; ++step) {
        if (forward) {
            press(window, Qt::Key_Tab);
        } else {
            press(window, Qt::Key_Backtab, Qt::ShiftModifier);
        }
        names.push_back(focusName(window));
        // Items are compared, not names, because several items can answer the same name. A walk
        // that closes its circle ends with the starting item's name.
        if (window.activeFocusItem() == start) {
            break;
        }
    }
    return names;
}

void WindowInputFixture::settleHub(Dorvale::AppModel& model)
{
    HubFixture::settle(model);
    // The model finishes before the last QML pass, so that pass draws its final state.
    EXPECT_TRUE(SoftwareStoreFixture::settle(model));
    QmlHarness::settle();
}
