#pragma once

#include "Dorvale/DorvaleApp.h"

#include "SoftwareStoreFixture.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

namespace DorvaleTest {

/// The real application over the loopback store, driven the way a person drives it:
/// mouse clicks at the centre of what is shown and key presses sent to the window.
class WindowInputFixture : public SoftwareStoreFixture {
protected:
    WindowInputFixture();

    /// The account's device token (the hub reads it as signed in) and the store card.
    void signInHub(Dorvale::AppModel& model);
    /// Products 1…count, each offered with a bundle the store serves and a short detail.
    void serveInstallable(int count);

    /// A hub window of the application, shown and loaded, in that size and language.
    QQuickWindow* openHub(Dorvale::DorvaleApp& app, int width = 860, int height = 560, const char* language = "en");
    /// As openHub, signed in first, with every product listed (not only consumer-ready ones).
    QQuickWindow* openSignedInHub(Dorvale::DorvaleApp& app, int width = 860, int height = 560,
                                  const char* language = "en");

    /// A left click at the centre of the item (or at `at`, in the item's coordinates).
    static void clickOn(QQuickWindow& window, QQuickItem* item, QPointF at = QPointF(-1, -1));
    static void press(QQuickWindow& window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    /// Types the letters, one key each, where the keyboard is.
    static void type(QQuickWindow& window, const char* letters);
    /// On the shown account pane: an email and a password typed into the form and sent
    /// with Return, which the store answers with an account token.
    void signInByKeys(QQuickWindow& window);
    /// The named control inside the product's card or row ("card-2", "row-2").
    [[nodiscard]] static QQuickItem* part(QQuickWindow& window, const QString& entry, const QString& name);
    /// Whether the item and everything holding it are shown.
    [[nodiscard]] static bool drawn(const QQuickItem* item);
    /// The shown top-level window of that object name (the sheet's own window, Settings), or null.
    [[nodiscard]] static QQuickWindow* shownWindow(const char* objectName);
    /// The focused item's name, or the nearest named item holding it.
    [[nodiscard]] static QString focusName(QQuickWindow& window);
    /// Presses Tab (Shift+Tab backwards) until the focus comes back to where it began or
    /// `limit` presses have passed; answers the names the focus went through, in order.
    [[nodiscard]] static QStringList tabWalk(QQuickWindow& window, bool forward, int limit = 120);
    /// Lets the model's work end and the window draw the result.
    static void settleHub(Dorvale::AppModel& model);

private:
    bool m_tokenKept = false;
};

}  // namespace DorvaleTest
