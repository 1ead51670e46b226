#pragma once

#include "Dorvale/DorvaleApp.h"

#include "GuiFixture.h"

#include "LoopbackServer.h"

#include <QList>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

namespace DorvaleTest {

/// The real application (model, facade, hub windows) over the loopback store in a
/// temporary home, with helpers to find items of a window's visual tree by object name.
class HubFixture : public GuiFixture {
protected:
    HubFixture();

    struct Product {
        int id = 0;
        std::string name{};
        std::string description{};
        std::optional<std::string> runtime{};
        bool bundle = true;
    };
    /// The store's library: each product with its bundle digest "aa".
    void serveProducts(const std::vector<Product>& products);
    void signIn();

public:
    /// Opens a hub window and waits until its first refresh and the pane's load ended.
    static QQuickWindow* openWindow(Dorvale::DorvaleApp& app);
    /// Lets every running model operation end and its results reach the window.
    static void settle(Dorvale::AppModel& model);

public:
    /// Items of that object name in the window's visual tree, popups included.
    [[nodiscard]] static QList<QQuickItem*> items(QQuickWindow& window, const QString& objectName);
    [[nodiscard]] static QList<QQuickItem*> items(QQuickItem& below, const QString& objectName);
    /// The one visible item of that name; fails the test when there is none.
    [[nodiscard]] static QQuickItem* item(QQuickWindow& window, const QString& objectName);
    [[nodiscard]] static QQuickItem* item(QQuickItem& below, const QString& objectName);
    [[nodiscard]] static bool shows(QQuickWindow& window, const QString& objectName);
    /// Presses the button (its clicked signal) of that name.
    static void click(QQuickItem* button);
    /// Where the window's keyboard keeper misjudges the shown pane, one line each: a shown
    /// button titled as a destructive action (Sign out, Delete, Move to Trash) in the model's
    /// language that the keeper would hand the keyboard to, another button it would pass
    /// over, a hand-over target that is destructive, or a pane that shows no destructive button.
    [[nodiscard]] static QStringList keeperMisjudgements(QQuickWindow& window, const Dorvale::AppModel& model);

protected:
    TestSupport::LoopbackServer m_server;
};

}  // namespace DorvaleTest
