// The real model over the real facade, against the loopback store in a temporary home.

#include "Dorvale/AppModel.h"

#include "GuiFixture.h"
#include "QmlHarness.h"

#include "DeviceSignInKit/DeviceAccountManager.h"
#include "StateMirrorKit/StateMirror.h"

#include "LoopbackServer.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace Dorvale;
using namespace DorvaleTest;

namespace {

// Each test scripts the store's reply, and puts a token in the keychain if it needs an account,
// before it refreshes. Tests that skip signIn() run the signed-out path. A test may change the
// keychain or the reply midway, and the next refresh or reload is then expected to see the new
// state.
class AppModelStoreTest : public GuiFixture {
protected:
    AppModelStoreTest()
    {
        // Both variables are set in the constructor, so they are in place before a test body calls
        // setup() and builds its model.
        m_home.setEnv("VARN_BASE_URL", m_server.baseURL());
        // Nothing here creates this path, so a tool looked up through PATH is not found and the
        // results don't depend on what the machine has installed.
        m_home.setEnv("PATH", m_home.file("no-tools"));
    }

    // When the assertion fails it leaves only this function; the test body goes on.
    void signIn()
    {
        ASSERT_TRUE(m_keychain
                        .add(std::string(DeviceSignInKit::DeviceAccountManager::keychainService),
                             std::string(DeviceSignInKit::DeviceAccountManager::account), "token", "aku", std::nullopt)
                        .ok());
    }
    // The result is dropped, so a failed removal shows only in the checks that follow.
    void signOut()
    {
        (void)m_keychain.remove(std::string(DeviceSignInKit::DeviceAccountManager::keychainService),
                                std::string(DeviceSignInKit::DeviceAccountManager::account));
    }

    // Puts the products into the JSON by plain concatenation: {{7, "Tool"}} gives one item with
    // "id":7 and "name":"Tool". Names are not escaped, so one with a quote or a backslash would
    // break the body. A test calls it again to change what the store answers from then on.
    void serveProducts(const std::vector<std::pair<int, std::string>>& products,
                       std::chrono::milliseconds delay = std::chrono::milliseconds(0))
    {
        std::string items;
        for (const auto& [id, name] : products) {
            items += std::string(items.empty() ? "" : ",") + R"({"product":{"id":)" + std::to_string(id)
                   + R"(,"name":")" + name + R"(","platforms":["mac"]},"bundle":{"available":true,"sha256":"aa","size":10}})";
        }
        m_server.reply("GET", "/api/library",
                       TestSupport::ScriptedReply{.body = R"({"items":[)" + items + "]}", .delay = delay});
    }

    // The spy is attached before refresh() is called, so a signal sent during the call is counted
    // too. Being new on each call, it starts at zero. Returns false if nothing arrives within 60
    // seconds.
    static bool refreshAndWait(AppModel& model)
    {
        QSignalSpy refreshed(&model, &AppModel::refreshed);
        model.refresh();
        return QmlHarness::waitFor([&] { return refreshed.count() > 0; }, 60000);
    }

    // Looks only at whether the file exists. Once it has been published it stays true, so it can
    // show a first publication in a home but not a second.
    static bool mirrorPublished()
    {
        return std::filesystem::exists(StateMirrorKit::StateMirror::path("dorvale"));
    }

    // As a member it is constructed before the constructor's body runs, which needs its base URL.
    // It also outlives the models, which are locals of the test bodies.
    TestSupport::LoopbackServer m_server;
};

}  // namespace

TEST_F(AppModelStoreTest, SignedOutRefreshClearsTheListWithoutAskingTheStore)
{
    AppModel model(setup());
    // The store has a product to offer, so an empty list below comes from being signed out and not
    // from an empty library.
    serveProducts({{7, "Tool"}});

    ASSERT_TRUE(refreshAndWait(model));
    ASSERT_TRUE(model.account().has_value());
    EXPECT_EQ(model.account()->session, DorvaleCore::VarnAccountSessionState::signedOut);
    EXPECT_TRUE(model.softwareProducts().empty());
    EXPECT_FALSE(model.softwareError().has_value());
    EXPECT_TRUE(model.library().has_value());
    EXPECT_TRUE(m_server.requests("/api/library").empty()) << "a signed-out refresh asks the store nothing";
    EXPECT_TRUE(mirrorPublished());
    EXPECT_EQ(model.lastActionLog(), "");
}

TEST_F(AppModelStoreTest, SignedInRefreshLoadsProductsBeforeThePublication)
{
    signIn();
    serveProducts({{7, "Tool"}, {8, "Plain Kit"}});
    AppModel model(setup());
    std::vector<std::string> events;
    QObject::connect(&model, &AppModel::accountChanged, [&] { events.push_back("account"); });
    // The label is chosen while the signal is being delivered: if the mirror file already exists
    // then, the event reads "products after mirror" and the comparison below fails.
    QObject::connect(&model, &AppModel::softwareProductsChanged,
                     [&] { events.push_back(mirrorPublished() ? "products after mirror" : "products"); });
    QObject::connect(&model, &AppModel::refreshed,
                     [&] { events.push_back(mirrorPublished() ? "mirror" : "no mirror"); });

    ASSERT_TRUE(refreshAndWait(model));
    // Comparing the whole vector checks the order and also that no signal came twice.
    EXPECT_EQ(events, (std::vector<std::string>{"account", "products", "mirror"}));
    EXPECT_EQ(model.softwareProducts().size(), 2u);
    // Read through the property system, which gives variant maps and the session as a string,
    // unlike the typed getters.
    const QVariantList rows = model.property("softwareProducts").toList();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1].toMap().value("name").toString(), "Plain Kit");
    EXPECT_EQ(model.property("account").toMap().value("session").toString(), "signedIn");
    EXPECT_EQ(model.lastActionLog(), "✓ store products=2");
    EXPECT_EQ(model.storeUpdateCount(), 0);
    // The pictures fetched after the load take their items from that list.
    ASSERT_TRUE(QmlHarness::waitFor([&] { return model.heroLoadingIDs().empty(); }));
    EXPECT_EQ(m_server.requests("/api/library").size(), 1u) << "the list once, not again per product's picture";
}

// At launch the GUI thread is busy building the window: the store is asked for the
// products without waiting for that thread to take the account's status first.
TEST_F(AppModelStoreTest, SignedInRefreshAsksForProductsWhileTheGuiThreadIsBusy)
{
    signIn();
    serveProducts({{7, "Tool"}});
    AppModel model(setup());
    QSignalSpy refreshed(&model, &AppModel::refreshed);
    model.refresh();

    // No events are processed here, as none are while a window is built.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Sleeping here keeps this thread from its event loop, so nothing queued to it is delivered. A
    // request that arrives meanwhile cannot have waited for the GUI thread. The deadline turns a
    // missing request into a failure instead of a hang.
    while (m_server.requests("/api/library").empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(m_server.requests("/api/library").size(), 1u) << "the products wait for the GUI thread";

    ASSERT_TRUE(QmlHarness::waitFor([&] { return refreshed.count() > 0; }, 60000));
    ASSERT_TRUE(model.account().has_value());
    EXPECT_EQ(model.account()->session, DorvaleCore::VarnAccountSessionState::signedIn);
    ASSERT_EQ(model.softwareProducts().size(), 1u);
    EXPECT_EQ(model.softwareProducts()[0].name, "Tool");
}

TEST_F(AppModelStoreTest, AFailedReloadKeepsTheListBesideTheError)
{
    signIn();
    serveProducts({{7, "Tool"}});
    AppModel model(setup());
    ASSERT_TRUE(refreshAndWait(model));
    ASSERT_EQ(model.softwareProducts().size(), 1u);

    // Replaces the good reply, so only the reload fails and the list from the first load is there
    // to be kept.
    m_server.reply("GET", "/api/library", TestSupport::ScriptedReply{.status = 500, .body = "{}"});
    QSignalSpy loaded(&model, &AppModel::softwareProductsLoaded);
    model.refreshSoftwareLibrary();
    ASSERT_TRUE(QmlHarness::waitFor([&] { return loaded.count() > 0; }, 60000));
    EXPECT_EQ(model.softwareProducts().size(), 1u);
    ASSERT_TRUE(model.softwareError().has_value());
    EXPECT_TRUE(model.lastActionLog().startsWith("✗ store ")) << model.lastActionLog().toStdString();
    EXPECT_EQ(model.lastActionLog(), "✗ store " + QString::fromStdString(*model.softwareError()));
}

TEST_F(AppModelStoreTest, ASlowLoadCannotUndoALaterSignedOutRefresh)
{
    signIn();
    serveProducts({{7, "Tool"}});
    AppModel model(setup());
    ASSERT_TRUE(refreshAndWait(model));
    ASSERT_EQ(model.softwareProducts().size(), 1u);
    // Picture work from the first refresh must be over before the requests are counted, so that
    // "asked + 1" below can only mean the slow load.
    ASSERT_TRUE(QmlHarness::waitFor([&] { return model.heroLoadingIDs().empty(); }));
    const std::size_t asked = m_server.requests("/api/library").size();

    // The delay keeps the reply back for 1.5 seconds, leaving time to sign out and refresh while
    // the load is under way. The extra product would show if the late reply were applied.
    serveProducts({{7, "Tool"}, {8, "Late"}}, std::chrono::milliseconds(1500));
    QSignalSpy loaded(&model, &AppModel::softwareProductsLoaded);
    model.refreshSoftwareLibrary();
    // The slow request has reached the store before the account signs out.
    ASSERT_TRUE(QmlHarness::waitFor([&] { return m_server.requests("/api/library").size() == asked + 1; }));
    signOut();
    ASSERT_TRUE(refreshAndWait(model));
    EXPECT_TRUE(model.softwareProducts().empty());

    ASSERT_TRUE(QmlHarness::waitFor([&] { return loaded.count() > 0; }, 60000));
    // The signal's first argument tells whether the load was applied. The late reply must end with
    // false and leave the emptied list alone.
    EXPECT_FALSE(loaded.first().first().toBool()) << "the older load was applied";
    EXPECT_TRUE(model.softwareProducts().empty());
}

TEST_F(AppModelStoreTest, DeveloperToolsNeedTheSwitchAndThePreference)
{
    struct Case {
        std::optional<std::string> varnDev;
        bool preference;
        bool expected;
    };
    // Only a switch that is on together with the preference gives true; "0" counts as off, just
    // like an unset variable.
    const std::vector<Case> cases = {
        {std::nullopt, true, false},
        {"yes", false, false},
        {"yes", true, true},
        {"0", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.varnDev.value_or("<unset>") + (c.preference ? " pref on" : " pref off"));
        m_home.setEnv("VARN_DEV", c.varnDev);
        AppModel model(setup());
        QSignalSpy preShip(&model, &AppModel::preShipStateChanged);
        model.setShowDeveloperTools(c.preference);
        EXPECT_EQ(model.showDeveloperTools(), c.expected);
        // The stored preference is what was asked for, not the effective value: with the variable
        // unset and the preference on, the getter gives false while the default holds true.
        EXPECT_EQ(model.service().userDefaults().boolean("showDeveloperTools"), c.preference);

        ASSERT_TRUE(refreshAndWait(model));
        // A validation starts only in developer mode, and then ends with a report.
        if (c.expected) {
            EXPECT_TRUE(QmlHarness::waitFor([&] { return model.preShipReport().has_value() && !model.isPreShipBusy(); },
                                            20000));
        } else {
            // That something did not happen can't be waited for, so the workers and pending events
            // are let finish first; a count taken earlier could be zero merely because a signal
            // was still on its way.
            model.waitForWorkers();
            QmlHarness::settle();
            EXPECT_EQ(preShip.count(), 0);
            EXPECT_FALSE(model.preShipReport().has_value());
        }
    }
}

TEST_F(AppModelStoreTest, SettingDeveloperToolsRewritesTheDefaultEveryTime)
{
    AppModel model(setup());
    const std::string file = model.service().userDefaults().filePath();
    model.setShowDeveloperTools(false);
    ASSERT_TRUE(std::filesystem::exists(file));
    // With the file gone, the second call with the same value has to write it again; a setter that
    // returned early on an unchanged value would leave no file.
    std::filesystem::remove(file);
    model.setShowDeveloperTools(false);  // unchanged, written all the same
    EXPECT_EQ(model.service().userDefaults().boolean("showDeveloperTools"), false);
}
