// The updates pane of the hub window over the real model and facade: store updates from
// the loopback store, the maker's applications with update feeds on the loopback server
// in the temporary applications root, and in developer mode a fleet with a stale source,
// the build tool's ship queue and an installed Ordwin.

#include "AccessibleTree.h"
#include "HeardEvents.h"
#include "HubFixture.h"
#include "QmlHarness.h"

#include "Dorvale/DorvaleApp.h"

#include "DorvaleCore/FleetFreshnessDelegate.h"

#include "FleetFixture.h"
#include "HostAppFixture.h"
#include "LocalizedKeys.h"

#include <QAccessible>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <vector>

using namespace Dorvale;
using namespace DorvaleTest;

namespace {

// Drives the updates pane in a real hub window against a loopback server and a temporary home,
// then checks what its rows, piles and buttons show and do. The constructor gives every test two
// outdated store installs and two applications of the maker; a test changes that world before it
// builds DorvaleApp and opens the window. Widgets are found by object names built from product
// numbers, bundle identifiers or translated pile titles. Scans are not observed directly but
// counted through the requests for Beacon's feed, so Beacon has to stay in the applications root.
class HubUpdatesPaneTest : public HubFixture {
protected:
    HubUpdatesPaneTest()
    {
        // Ledger and Quill are recorded as installed at an old version, so both have an update
        // pending, while Tally is offered but not installed. Beacon's feed is ahead of its bundle
        // (1.0 against 2.0) and Chime's is behind (5 against 4), so a scan should list Beacon
        // alone.
        signIn();
        serveProducts({{1, "Ledger"}, {2, "<b>Quill</b>"}, {3, "Tally"}});
        recordInstall(1, "old");
        recordInstall(2, "old");
        serveFeed("Beacon", "1.0", {appcast("Beacon", "2.0")});
        serveFeed("Chime", "5", {appcast("Chime", "4")});
    }

    /// The appcast of one release of the application.
    [[nodiscard]] TestSupport::ScriptedReply appcast(const std::string& name, const std::string& build,
                                                     std::chrono::milliseconds delay = {}) const
    {
        // The name picks the folder and the zip on the loopback server, and the one build string
        // fills both version arguments of the feed. A delay holds the answer back, which lets a
        // test make an older scan finish after a newer one.
        const std::string zip = m_server.baseURL() + "/feeds/" + name + "/" + name + ".zip";
        return {.body = DorvaleCoreTest::appcastOf(build, build, zip), .contentType = "application/rss+xml", .delay = delay};
    }
    /// An application of the maker at `build` whose feed answers `replies` in turn.
    void serveFeed(const std::string& name, const std::string& build, std::vector<TestSupport::ScriptedReply> replies)
    {
        // The path is used twice, in the bundle's own feed address and in the server's script, and
        // the two must agree or the scan would ask for something unscripted. Calling this again
        // for the same name, as the last test does, scripts new replies for that feed.
        const std::string path = "/feeds/" + name + "/appcast.xml";
        std::string bundleID = "net.kelvane." + name;
        // The identifier is lowered, so "Beacon" becomes net.kelvane.beacon and its row is found
        // as updates-host-net.kelvane.beacon. The lambda takes unsigned char because std::tolower
        // is undefined for a negative char.
        std::transform(bundleID.begin(), bundleID.end(), bundleID.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        DorvaleCoreTest::writeHostApp(m_applications, name + ".app",
                                      DorvaleCoreTest::hostAppInfo(bundleID, build, m_server.baseURL() + path));
        // Replies are handed out in order, one per request, so their position in the vector
        // decides which scan gets which build.
        m_server.reply("GET", path, std::move(replies));
    }
    /// The feed requests of Beacon: one per scan of the applications root.
    [[nodiscard]] std::size_t scans() const { return m_server.requests("/feeds/Beacon/appcast.xml").size(); }

    /// Developer mode's world: the switch, a fleet app whose installed build is older
    /// than its sources, a ship queue and the build tool's application.
    void developerWorld()
    {
        // The switch alone is not enough: a test must also open the window with the developer
        // preference on. The callers run this before they build DorvaleApp, so the app starts with
        // the fleet, the queue and Ordwin already in place.
        m_home.setEnv("VARN_DEV", "1");
        FleetFixture::writeApp(m_root, "stale-tarko", {{"CFBundleDisplayName", "Stale"}});
        FleetFixture::writeBundle(m_applications, "Stale",
                                  {{"CFBundleVersion", "1000000000"}, {"CFBundleIdentifier", "com.example.stale"}});
        // Five jobs in four states: the two pending ones make the pile's count of 2, the running
        // and the failed one appear in its help text, and the done one is mentioned nowhere.
        TestSupport::writeTestFile(m_home.file(".ordwin/ship-queue.json"),
                                   R"({"jobs": [{"status": "pending"}, {"status": "pending"}, {"status": "running"},
                                                {"status": "failed"}, {"status": "done"}]})");
        // The build tool is one of the maker's applications: its feed is ours too.
        DorvaleCoreTest::writeHostApp(m_applications, "Ordwin.app",
                                      DorvaleCoreTest::hostAppInfo("net.kelvane.ordwin", "9",
                                                                   m_server.baseURL() + "/feeds/Ordwin/appcast.xml"));
    }

    /// A hub window on the apps section, the developer preference as asked.
    QQuickWindow* open(DorvaleApp& app, bool developerPreference)
    {
        // English is set before the window opens because the tests look up piles and compare texts
        // in English; a test that needs Korean switches afterwards.
        EXPECT_TRUE(app.model().setLanguage("en"));
        app.model().setShowDeveloperTools(developerPreference);
        app.model().service().setMonorepoRoot(m_root);
        return openWindow(app);
    }
    static void showUpdates(QQuickWindow& window) { click(item(window, "sidebar-updates")); }

    static QQuickItem* pile(QQuickWindow& window, const QString& title)
    {
        // The identifier holds the translated title, so a lookup works only in the language now
        // shown: "updates-pile-Ship queue" is gone once the model speaks Korean.
        return item(window, QStringLiteral("updates-pile-") + title);
    }
    static QQuickItem* part(QQuickWindow& window, const QString& row, const char* name)
    {
        // Part names such as storeUpdate repeat in every row, so the row is found first and the
        // part is searched inside it. A row that is not there gives null.
        QQuickItem* found = item(window, row);
        return found == nullptr ? nullptr : item(*found, name);
    }
    static QString partText(QQuickWindow& window, const QString& row, const char* name)
    {
        QQuickItem* found = part(window, row, name);
        // A missing part reads as an empty text, so a comparison fails with a message instead of
        // crashing the test.
        return found == nullptr ? QString() : found->property("text").toString();
    }

    // These are initialised before the constructor's body runs, which matters because serveFeed
    // already writes bundles into m_applications there.
    std::string m_applications = m_home.file("Applications");
    std::string m_root = m_home.file("mono");
};

}  // namespace

TEST_F(HubUpdatesPaneTest, EveryKeyOfThePaneHasKoreanAndEnglishTexts)
{
    // The piles' keys are the view rules' and checked with them.
    TestSupport::expectKoreanAndEnglishTexts(DORVALE_LOCALIZATION_BUNDLE, {
                                                                             {"updates.blurb", 0},
                                                                             {"updates.update_all_a11y", 0},
                                                                             {"common.count", 1},
                                                                             {"DorvaleHubUpdatesPane.string", 3},
                                                                             {"DorvaleHubUpdatesPane.string-2", 1},
                                                                         });
}

// Developer mode needs both the environment switch and the preference. Each case supplies one of
// the two, and the pane must then show store updates alone and leave the applications root unread.
TEST_F(HubUpdatesPaneTest, OutsideDeveloperModeOnlyStoreUpdatesAndNoScan)
{
    struct Case {
        const char* name;
        std::optional<std::string> varnDev;
        bool preference;
    };
    const std::vector<Case> cases = {
        {"no switch, preference on", std::nullopt, true},
        {"switch on, preference off", "1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_home.setEnv("VARN_DEV", c.varnDev);
        // The server outlives the app of each case, so the count is compared with its value at the
        // start of the case rather than with zero.
        const std::size_t scansBefore = scans();
        DorvaleApp app(setup());
        QQuickWindow* window = open(app, c.preference);
        ASSERT_NE(window, nullptr);
        showUpdates(*window);
        settle(app.model());

        EXPECT_TRUE(shows(*window, "updatesPane"));
        EXPECT_EQ(QmlHarness::text(*window, "updatesTitle"), "Updates");
        EXPECT_FALSE(shows(*window, "updates-piles"));
        EXPECT_FALSE(shows(*window, "updates-host-net.kelvane.beacon"));
        // Products 1 and 2 are installed at an old version and get rows; product 3 has no
        // installed copy to update, which leaves a count of 2.
        EXPECT_TRUE(shows(*window, "updates-store-1"));
        EXPECT_TRUE(shows(*window, "updates-store-2"));
        EXPECT_FALSE(shows(*window, "updates-store-3")) << "installed copies only";
        EXPECT_FALSE(shows(*window, "updatesEmpty"));
        EXPECT_FALSE(shows(*window, "updatesStoreError"));
        EXPECT_EQ(QmlHarness::text(*window, "updatesCount"), "2 items") << "store updates only";
        EXPECT_TRUE(shows(*window, "updatesUpdateAll"));
        EXPECT_EQ(partText(*window, "updates-store-2", "storeName"), "<b>Quill</b>");
        // The product name contains markup on purpose. Plain text format keeps the tags visible as
        // typed, where Qt's automatic detection could render them as bold.
        EXPECT_EQ(part(*window, "updates-store-2", "storeName")->property("textFormat").toInt(), Qt::PlainText);

        // Neither the visit nor a new log line scans the applications.
        app.model().setLastActionLog("✓ something else");
        settle(app.model());
        EXPECT_EQ(scans(), scansBefore);
        EXPECT_TRUE(app.model().fennexRows().empty());

        // The Korean texts and the screenshots are taken in the case without the switch only; a
        // second pass would write the same picture names again.
        if (c.varnDev) {
            continue;
        }
        QmlHarness::screenshot(*window, "updates-en");
        ASSERT_TRUE(app.model().setLanguage("ko"));
        QmlHarness::settle();
        EXPECT_EQ(QmlHarness::text(*window, "updatesTitle"), "업데이트");
        EXPECT_EQ(QmlHarness::text(*window, "updatesCount"), "2개");
        EXPECT_EQ(partText(*window, "updates-store-1", "storeUpdate"), "업데이트");
        QmlHarness::screenshot(*window, "updates-ko");
    }
}

// Tab through two pending updates, as a screen reader's user goes: each button is heard
// with the product it acts on, in the words the catalogue's buttons use.
TEST_F(HubUpdatesPaneTest, TabThroughTheRowsHearsEachButtonWithItsProduct)
{
    struct Case {
        const char* language;
        QStringList heard;
    };
    const Case cases[] = {
        {"en", {"Details of Ledger", "Update Ledger", "Details of <b>Quill</b>", "Update <b>Quill</b>"}},
        {"ko", {"Ledger 자세히 보기", "Ledger 업데이트", "<b>Quill</b> 자세히 보기", "<b>Quill</b> 업데이트"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.language);
        DorvaleApp app(setup());
        QQuickWindow* window = open(app, false);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(app.model().setLanguage(test.language));
        showUpdates(*window);
        settle(app.model());
        // Focus is put on the button just before the rows, and only then is the listener created,
        // so the expected list begins with what the first Tab reaches. Four presses cover two rows
        // of two buttons, details before update.
        item(*window, "updatesUpdateAll")->forceActiveFocus(Qt::TabFocusReason);
        const HeardEvents told;
        for (int press = 0; press < test.heard.size(); ++press) {
            QTest::keyClick(window, Qt::Key_Tab);
            QmlHarness::settle();
        }
        QStringList heard;
        for (const HeardEvents::Event& event : told.events(QAccessible::Focus)) {
            heard << event.name;
        }
        // Joining the names compares order and number at once and prints the whole sequence when
        // it fails.
        EXPECT_EQ(heard.join(" | ").toStdString(), test.heard.join(" | ").toStdString());
    }
}

TEST_F(HubUpdatesPaneTest, NothingToUpdateShowsOnlyTheEmptyTextUnlessTheStoreFailed)
{
    struct Case {
        const char* name;
        int libraryStatus;
        bool empty;
    };
    for (const Case& c : {Case{"up to date", 200, true}, Case{"store error", 500, false}}) {
        SCOPED_TRACE(c.name);
        // Tally is now the only product offered and it is not installed, so nothing is left to
        // update. The two cases differ just in whether the library request succeeds.
        serveProducts({{3, "Tally"}});
        if (c.libraryStatus != 200) {
            // The store's own words, which would read reversed and ring if drawn raw.
            m_server.reply("GET", "/api/library",
                           TestSupport::ScriptedReply{.status = c.libraryStatus,
                                                      .body = "Innocent \u202Egnp.exe\u202C file\a"});
        }
        DorvaleApp app(setup());
        QQuickWindow* window = open(app, false);
        ASSERT_NE(window, nullptr);
        showUpdates(*window);
        settle(app.model());
        // An empty list after a failure must not claim that everything is up to date: the error
        // text replaces the empty text, and the header stays with a count of "0 items".
        EXPECT_EQ(shows(*window, "updatesEmpty"), c.empty);
        EXPECT_EQ(shows(*window, "updatesStoreError"), !c.empty);
        EXPECT_EQ(shows(*window, "updatesHeader"), !c.empty);
        if (c.empty) {
            EXPECT_EQ(QmlHarness::text(*window, "updatesEmpty"), "Everything is up to date.");
            continue;
        }
        ASSERT_TRUE(app.model().softwareError().has_value());
        const QString shown = QmlHarness::text(*window, "updatesStoreError");
        EXPECT_TRUE(shown.contains(QStringLiteral("500"))) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QStringLiteral("Innocent \\u202egnp.exe\\u202c file\\u0007"))) << shown.toStdString();
        EXPECT_EQ(QmlHarness::text(*window, "updatesCount"), "0 items");
    }
}

TEST_F(HubUpdatesPaneTest, DeveloperModeShowsThePilesTheHostsAndTheirHandOffs)
{
    developerWorld();
    DorvaleApp app(setup());
    AppModel& model = app.model();
    QQuickWindow* window = open(app, true);
    ASSERT_NE(window, nullptr);
    showUpdates(*window);
    settle(model);

    EXPECT_TRUE(shows(*window, "updates-piles"));
    struct Pile {
        const char* title;
        const char* korean;
        const char* count;
        const char* button;
    };
    // The counts follow from the fixture: Ledger and Quill to receive, Beacon to update in its
    // app, Stale to reinstall, and the two pending jobs of the queue.
    const std::vector<Pile> piles = {
        {"To receive", "받을 업데이트", "2", "Update all"},
        {"In-app updates", "앱 내 업데이트", "1", "Update all"},
        {"To reinstall", "다시 설치할 앱", "1", "Open Ordwin"},
        {"Ship queue", "배포 대기열", "2", "Open queue"},
    };
    for (const Pile& expected : piles) {
        SCOPED_TRACE(expected.title);
        QQuickItem* row = pile(*window, expected.title);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(item(*row, "pileTitle")->property("text").toString(),
                  QString::fromUtf8(expected.title) + "  " + expected.count);
        // The count is dimmed only for an empty pile; the last test checks the other side with a
        // count of 0.
        EXPECT_FALSE(item(*row, "pileTitle")->property("dimmedCount").toBool());
        EXPECT_EQ(item(*row, "pileButton")->property("text").toString(), expected.button);
    }
    EXPECT_EQ(item(*pile(*window, "Ship queue"), "pileHelp")->property("text").toString(),
              "Jobs waiting in Ordwin's ship queue. Failed: 1 · running: 1");
    EXPECT_TRUE(shows(*window, "updates-host-net.kelvane.beacon"));
    EXPECT_FALSE(shows(*window, "updates-host-net.kelvane.chime")) << "its feed offers nothing newer";
    EXPECT_EQ(partText(*window, "updates-host-net.kelvane.beacon", "hostName"), "Beacon.app");
    EXPECT_EQ(partText(*window, "updates-host-net.kelvane.beacon", "hostBuilds"), "1.0 → 2.0");
    // Two store rows and one host row make 3. The stale app and the queued jobs have piles but are
    // not part of this number.
    EXPECT_EQ(QmlHarness::text(*window, "updatesCount"), "3 items");
    QmlHarness::screenshot(*window, "updates-dev-en");

    // The piles' identifiers follow the language of their titles.
    ASSERT_TRUE(model.setLanguage("ko"));
    QmlHarness::settle();
    for (const Pile& expected : piles) {
        SCOPED_TRACE(expected.korean);
        EXPECT_TRUE(shows(*window, QStringLiteral("updates-pile-") + QString::fromUtf8(expected.korean)));
        EXPECT_FALSE(shows(*window, QStringLiteral("updates-pile-") + expected.title));
    }
    QmlHarness::screenshot(*window, "updates-dev-ko");
    // Back to English, since the lookups below use the English pile titles.
    ASSERT_TRUE(model.setLanguage("en"));
    QmlHarness::settle();

    // While a gated operation runs every update and hand-off stays usable but is not
    // done: each press is answered on the strip, and no line of its own comes after.
    std::promise<void> release;
    // The future is shared so that the lambda can be copied, which a plain std::future would
    // prevent. The promise is declared after the app and so is destroyed first: if an assertion
    // leaves the test early, the broken promise ends the wait and the held operation does not
    // block the app's teardown.
    std::shared_future<void> released = release.get_future().share();
    model.runBusy("holding", [released] {
        released.wait();
        return std::function<void()>([] {});
    });
    // The presses below prove something only while the operation is running, so the test waits for
    // the busy state first.
    ASSERT_TRUE(QmlHarness::waitFor([&] { return model.isBusy(); }));
    QmlHarness::settle();
    const QString lineBefore = model.lastActionLog();
    // Seven buttons are gathered: one per pile, the header's update-all, Beacon's update and
    // Ledger's update.
    std::vector<QQuickItem*> turnedAway;
    for (const Pile& expected : piles) {
        turnedAway.push_back(item(*pile(*window, expected.title), "pileButton"));
    }
    turnedAway.push_back(item(*window, "updatesUpdateAll"));
    turnedAway.push_back(part(*window, "updates-host-net.kelvane.beacon", "hostUpdate"));
    turnedAway.push_back(part(*window, "updates-store-1", "storeUpdate"));
    for (QQuickItem* button : turnedAway) {
        ASSERT_NE(button, nullptr);
        SCOPED_TRACE(button->objectName().toStdString() + " " + button->property("text").toString().toStdString());
        // The status line reads the same after each press, so its text cannot show that a
        // particular press was answered. A fresh spy per button, set up before the click, ties the
        // signal to that press.
        QSignalSpy answered(&model, &AppModel::statusLineRepeated);
        click(button);
        EXPECT_TRUE(QmlHarness::waitFor([&] { return answered.count() > 0; }));
        EXPECT_EQ(model.statusLine(), "Not done while this runs: holding");
    }
    EXPECT_TRUE(part(*window, "updates-store-1", "storeDetails")->isEnabled());
    // The held operation cannot end before this, so it must come ahead of the settling and the
    // check that the model is idle again.
    release.set_value();
    settle(model);
    ASSERT_FALSE(model.isBusy());
    EXPECT_EQ(model.lastActionLog(), lineBefore) << "a turned-away press left a line";
    EXPECT_TRUE(m_workspace.openedSoFar().empty()) << "a turned-away hand-off ran";

    // The hand-offs start Ordwin and leave their own line.
    click(item(*pile(*window, "To reinstall"), "pileButton"));
    settle(model);
    EXPECT_EQ(model.lastActionLog().toStdString(), DorvaleCore::FleetFreshnessDelegate::staleOnlyHandoffMessage());
    click(item(*pile(*window, "Ship queue"), "pileButton"));
    settle(model);
    EXPECT_EQ(model.lastActionLog(), QString::fromStdString("Opened Ordwin for the ship queue: " +
                                                            m_home.file(".ordwin/ship-queue.json")));
    // Both hand-offs open the Ordwin application itself, hence the same path twice; the queue file
    // appears only in the log line.
    EXPECT_EQ(m_workspace.openedSoFar(),
              (std::vector<std::string>{m_applications + "/Ordwin.app", m_applications + "/Ordwin.app"}));

    // Details opens the product's sheet.
    click(part(*window, "updates-store-1", "storeDetails"));
    QmlHarness::settle();
    EXPECT_EQ(window->property("detailProductId").toInt(), 1);
}

TEST_F(HubUpdatesPaneTest, HostRowsShowWhatWouldReorderRingOrBreakTheirLine)
{
    // Accessibility is switched on before the window exists, because the test later reads the
    // labels' names through the accessible tree.
    QAccessible::setActive(true);
    developerWorld();
    // The folder name, identifier and build come from a bundle on disk: anyone's text.
    const std::string feed = "/feeds/Evil/appcast.xml";
    DorvaleCoreTest::writeHostApp(m_applications, "Evil \u202Egnp.exe\u202C\a\nline.app",
                                  DorvaleCoreTest::hostAppInfo("net.kelvane.evil\u202Egnp\u202C", "1\u202E0",
                                                               m_server.baseURL() + feed));
    m_server.reply("GET", feed, std::vector<TestSupport::ScriptedReply>{appcast("Evil", "2")});
    DorvaleApp app(setup());
    QQuickWindow* window = open(app, true);
    ASSERT_NE(window, nullptr);
    showUpdates(*window);
    settle(app.model());

    // A raw string, so the backslashes are real characters: the row's object name holds the
    // escaped identifier, not the original one.
    const QString row = QStringLiteral(R"(updates-host-net.kelvane.evil\u202egnp\u202c)");
    for (const char* language : {"en", "ko"}) {
        SCOPED_TRACE(language);
        ASSERT_TRUE(app.model().setLanguage(language));
        QmlHarness::settle();
        ASSERT_TRUE(shows(*window, row));
        struct Shown {
            const char* part;
            QString text;
        };
        for (const Shown& expected : {Shown{"hostName", QStringLiteral(R"(Evil \u202egnp.exe\u202c\u0007\u000aline.app)")},
                                      Shown{"hostBuilds", QStringLiteral(R"(1\u202e0 → 2)")}}) {
            SCOPED_TRACE(expected.part);
            QQuickItem* label = part(*window, row, expected.part);
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->property("text").toString(), expected.text);
            EXPECT_EQ(label->property("lineCount").toInt(), 1);
            QAccessibleInterface* heard = heardInTree(*window, label);
            ASSERT_NE(heard, nullptr);
            // What a screen reader is told must match the escaped text on screen, so the raw
            // characters do not come back through the accessible name.
            EXPECT_EQ(heard->text(QAccessible::Name), expected.text);
        }
    }
}

TEST_F(HubUpdatesPaneTest, AScanOnlyFollowsAChangedLogLineAndTheNewestScanWins)
{
    developerWorld();
    // The visit's scan hears of build 2.0 slowly; the next one at once that 1.0 is current.
    serveFeed("Beacon", "1.0",
              {appcast("Beacon", "2.0", std::chrono::milliseconds(1500)), appcast("Beacon", "1.0")});
    DorvaleApp app(setup());
    AppModel& model = app.model();
    QQuickWindow* window = open(app, true);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(scans(), 0U) << "no scan before the pane is shown";
    showUpdates(*window);
    // The first request must have reached the server before the log changes; otherwise the slow
    // 2.0 reply could not be tied to the older scan.
    ASSERT_TRUE(QmlHarness::waitFor([&] { return scans() == 1; }));
    // This starts the second scan while the first still waits 1500 ms. The second learns that 1.0
    // is current and leaves no rows; if the late answer counted, Beacon would reappear with 2.0.
    model.setLastActionLog("✓ first");
    settle(model);
    EXPECT_EQ(scans(), 2U);
    EXPECT_TRUE(model.fennexRows().empty()) << "the slow older scan must not overwrite the newer one";
    EXPECT_FALSE(shows(*window, "updates-host-net.kelvane.beacon"));
    EXPECT_EQ(item(*pile(*window, "In-app updates"), "pileTitle")->property("text").toString(), "In-app updates  0");
    EXPECT_TRUE(item(*pile(*window, "In-app updates"), "pileTitle")->property("dimmedCount").toBool());
    EXPECT_FALSE(items(*pile(*window, "In-app updates"), "pileButton").front()->isVisible()) << "nothing to update";

    struct Step {
        const char* name;
        const char* line;     ///< written to the log; null: a section switch instead
        const char* section;  ///< the section shown for this step
        std::size_t scans;    ///< scans counted after it
    };
    // The counts are running totals that start from the two scans above, and each step builds on
    // the log line and section left by the one before, so reordering steps changes the numbers. A
    // repeated line adds nothing, a line written while the pane is hidden adds nothing, and
    // returning to the pane adds one scan without a new line.
    const std::vector<Step> steps = {
        {"the same line again", "✓ first", "updates", 2},
        {"a new line", "✓ second", "updates", 3},
        {"the pane is hidden", "✓ third", "apps", 3},
        {"shown again", nullptr, "updates", 4},
        {"a line written while shown", "✓ fourth", "updates", 5},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // The section is switched before the line is written, so "✓ third" arrives when the pane
        // is already hidden. Steps that stay in their section do not click, which keeps extra
        // visits out of the count.
        if (window->property("section").toString() != step.section) {
            click(item(*window, QStringLiteral("sidebar-") + step.section));
        }
        if (step.line != nullptr) {
            model.setLastActionLog(QString::fromUtf8(step.line));
        }
        settle(model);
        EXPECT_EQ(scans(), step.scans);
    }

    // A newer build announced: the next change finds it.
    m_server.reply("GET", "/feeds/Beacon/appcast.xml", appcast("Beacon", "3.0"));
    model.setLastActionLog("✓ fifth");
    settle(model);
    ASSERT_EQ(model.fennexRows().size(), 1U);
    EXPECT_EQ(partText(*window, "updates-host-net.kelvane.beacon", "hostBuilds"), "1.0 → 3.0");
}
