/*
 * Runs the real application against a loopback store and drives its windows from a test. The
 * constructor points the environment at the server and serves an empty library; a test may then
 * change the library or store a token before openWindow shows a window and waits for its first
 * refresh. From there the static helpers find items in the visual tree by object name, emit
 * signals on them, and compare the keyboard keeper's verdicts with the button titles. After an
 * action that starts model work, settle has to run before the window is read again.
 */
#include "HubFixture.h"

#include "QmlHarness.h"

#include "DeviceSignInKit/DeviceAccountManager.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace DorvaleTest;

namespace {

// Depth first, an item before its children, and hidden items are included, so visibility is left
// to the callers.
void collect(QQuickItem& item, const QString& objectName, QList<QQuickItem*>& found)
{
    if (item.objectName() == objectName) {
        found.push_back(&item);
    }
    for (QQuickItem* child : item.childItems()) {
        collect(*child, objectName, found);
    }
}

// isVisible already takes the ancestors into account, but opacity is the item's own, so a
// transparent parent needs a separate check.
bool effectivelyVisible(const QQuickItem& item)
{
    return item.isVisible() && item.opacity() > 0;
}

// Stops at a hidden or fully transparent item, which drops its whole subtree; no upward walk is
// needed for the buttons found.
void collectShownButtons(QQuickItem& item, QList<QQuickItem*>& found)
{
    if (!effectivelyVisible(item)) {
        return;
    }
    // Matching by meta-object name avoids Qt's private header; check boxes match too, since they
    // derive from this class.
    if (item.inherits("QQuickAbstractButton")) {
        found.push_back(&item);
    }
    for (QQuickItem* child : item.childItems()) {
        collectShownButtons(*child, found);
    }
}

}  // namespace

HubFixture::HubFixture()
{
    m_home.setEnv("VARN_BASE_URL", m_server.baseURL());
    m_home.setEnv("PATH", m_home.file("no-tools"));
    // Subclass constructors run later and can set it again, as the fleet tests do with "1".
    m_home.setEnv("VARN_DEV", std::nullopt);
    serveProducts({});
}

void HubFixture::serveProducts(const std::vector<Product>& products)
{
    nlohmann::json items = nlohmann::json::array();
    for (const Product& product : products) {
        nlohmann::json entry{{"product", {{"id", product.id}, {"name", product.name}, {"platforms", {"mac"}}}}};
        // An empty description and a missing runtime leave their keys out instead of sending empty
        // values.
        if (!product.description.empty()) {
            entry["product"]["description"] = product.description;
        }
        if (product.runtime) {
            entry["product"]["runtime"] = *product.runtime;
        }
        entry["bundle"] = product.bundle ? nlohmann::json{{"available", true}, {"sha256", "aa"}, {"size", 10}}
                                         : nlohmann::json{{"available", false}};
        items.push_back(std::move(entry));
    }
    m_server.reply("GET", "/api/library", TestSupport::ScriptedReply{.body = nlohmann::json{{"items", items}}.dump()});
}

void HubFixture::signIn()
{
    ASSERT_TRUE(m_keychain
                    .add(std::string(DeviceSignInKit::DeviceAccountManager::keychainService),
                         std::string(DeviceSignInKit::DeviceAccountManager::account), "token", "aku", std::nullopt)
                    .ok());
}

QQuickWindow* HubFixture::openWindow(Dorvale::DorvaleApp& app)
{
    // Attached before the window opens, so a refresh emitted during the opening is counted too.
    QSignalSpy refreshed(&app.model(), &Dorvale::AppModel::refreshed);
    QQuickWindow* window = app.openHubWindow();
    // ASSERT_NE can't be used in a function that returns a value, so the failure is recorded and
    // null goes back to the caller.
    EXPECT_NE(window, nullptr);
    if (window == nullptr) {
        return nullptr;
    }
    QmlHarness::show(*window);
    EXPECT_TRUE(QmlHarness::waitFor([&] { return refreshed.count() > 0; }, 60000));
    settle(app.model());
    return window;
}

void HubFixture::settle(Dorvale::AppModel& model)
{
    // Results delivered at the end of one round may start new work, which the next round then
    // waits for.
    for (int round = 0; round < 3; ++round) {
        model.waitForWorkers();
        QmlHarness::settle();
    }
}

QList<QQuickItem*> HubFixture::items(QQuickItem& below, const QString& objectName)
{
    QList<QQuickItem*> found;
    collect(below, objectName, found);
    return found;
}

QList<QQuickItem*> HubFixture::items(QQuickWindow& window, const QString& objectName)
{
    // The content item's parent holds the overlay, where dialogs and menus live.
    QQuickItem* root = window.contentItem();
    while (root->parentItem() != nullptr) {
        root = root->parentItem();
    }
    return items(*root, objectName);
}

// Returns the first visible match in tree order. A missing item records a failure without ending
// the test, so callers must be ready for null.
QQuickItem* HubFixture::item(QQuickItem& below, const QString& objectName)
{
    for (QQuickItem* found : items(below, objectName)) {
        if (effectivelyVisible(*found)) {
            return found;
        }
    }
    ADD_FAILURE() << "no visible item named " << objectName.toStdString();
    return nullptr;
}

QQuickItem* HubFixture::item(QQuickWindow& window, const QString& objectName)
{
    QQuickItem* root = window.contentItem();
    while (root->parentItem() != nullptr) {
        root = root->parentItem();
    }
    return item(*root, objectName);
}

// Records no failure when nothing matches, so it also serves to check absence. Each ancestor up to
// the root must be visible and not transparent.
bool HubFixture::shows(QQuickWindow& window, const QString& objectName)
{
    const QList<QQuickItem*> found = items(window, objectName);
    return std::any_of(found.begin(), found.end(), [](QQuickItem* each) {
        for (QQuickItem* at = each; at != nullptr; at = at->parentItem()) {
            if (!effectivelyVisible(*at)) {
                return false;
            }
        }
        return true;
    });
}

void HubFixture::click(QQuickItem* button)
{
    ASSERT_NE(button, nullptr);
    // Emitting the signal directly would reach the handlers even on a disabled button, so the
    // state is checked first.
    ASSERT_TRUE(button->isEnabled()) << button->objectName().toStdString() << " is disabled";
    QMetaObject::invokeMethod(button, "clicked");
}

QStringList HubFixture::keeperMisjudgements(QQuickWindow& window, const Dorvale::AppModel& model)
{
    QStringList destructiveTexts;
    for (const char* key : {"action.sign_out", "action.delete", "fleet.delete_selected", "hub.trash"}) {
        destructiveTexts << model.text(QString::fromLatin1(key), model.language());
    }
    auto* keeper = window.property("keyboardKeeper").value<QObject*>();
    auto* pane = window.property("shownPane").value<QQuickItem*>();
    if (keeper == nullptr || pane == nullptr) {
        return {"the window has no keyboard keeper over a pane"};
    }
    const auto named = [](const QQuickItem* button) {
        return button->objectName() + " \"" + button->property("text").toString() + "\"";
    };
    QStringList wrong;
    QList<QQuickItem*> buttons;
    collectShownButtons(*pane, buttons);
    bool destructiveShown = false;
    for (QQuickItem* button : buttons) {
        QVariant judged;
        // Functions declared in QML take and return QVariant through the meta-object, so both the
        // argument and the result are wrapped.
        QMetaObject::invokeMethod(keeper, "isDestructive", Q_RETURN_ARG(QVariant, judged),
                                  Q_ARG(QVariant, QVariant::fromValue<QObject*>(button)));
        const bool destructive = destructiveTexts.contains(button->property("text").toString());
        destructiveShown = destructiveShown || destructive;
        if (judged.toBool() != destructive) {
            wrong << named(button) + (destructive ? " may take the keyboard" : " is passed over");
        }
    }
    // Without this line a pane with no destructive button could pass while testing only half of
    // the rule.
    if (!destructiveShown) {
        wrong << "the pane shows no destructive button";
    }
    QVariant target;
    QMetaObject::invokeMethod(keeper, "firstControl", Q_RETURN_ARG(QVariant, target));
    const auto* first = target.value<QQuickItem*>();
    if (first == nullptr) {
        wrong << "the keeper hands the keyboard to nothing";
    } else if (destructiveTexts.contains(first->property("text").toString())) {
        wrong << "the keeper hands the keyboard to " + named(first);
    }
    return wrong;
}
