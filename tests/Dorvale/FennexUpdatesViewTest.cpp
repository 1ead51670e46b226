/*
 * Drives an update adapter and its QML views against a loopback HTTP server and an installed app
 * laid out under the fixture's home directory, then checks the adapter's state and what the
 * windows show. The bundle's Info.plist decides whether there is an update feed, the server
 * supplies the feed and the archive, and the adapter's phase and texts reach the dialog. Tests
 * write the plist and the defaults before the updater starts, because a start reads both and may
 * fetch the feed at once. Work that goes through the network or the event loop is waited for
 * before its result is read.
 */
#include "Dorvale/DorvaleApp.h"
#include "FennexUpdaterAppDelegate.h"
#include "FennexUpdates.h"

#include "GuiFixture.h"
#include "KitViews.h"
#include "QmlHarness.h"

#include "LocalizedKeys.h"
#include "LoopbackServer.h"
#include "SigningKey.h"
#include "ZipFixture.h"

#include "FennexUpdateKit/UpdateDialog.h"
#include "FleetDeskKit/FleetDeskApply.h"
#include "LocalizationKit/Bundle.h"
#include "PlatformKit/FileSystem.h"
#include "PlatformKit/PropertyList.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <map>
#include <string>

using namespace Dorvale;
using namespace DorvaleTest;
using FleetDeskKit::ActivationPolicy;
namespace FleetDeskApply = FleetDeskKit::FleetDeskApply;
using TestSupport::LoopbackServer;
using TestSupport::ScriptedReply;

namespace {

// The section and the commands share one adapter, so a single window lets a test compare the
// button with the command. `updates` is a required property and has to be passed in while the
// window is being created, as showView does.
const QByteArray sectionWindow = R"(
import QtQuick
import QtQuick.Controls
import FennexUpdateKit
ApplicationWindow {
    id: window
    required property var updates
    width: 460; height: 230
    FennexUpdateSection { x: 16; y: 16; width: 428; updates: window.updates }
    FennexCommands { id: command; updates: window.updates }
    property alias command: command
}
)";

// Builds a feed with a single release. The short version is the build with "1." in front, so build
// "100" becomes "1.100" and the dialog speaks of "Version 1.100 (100)". The length attribute stays
// 10 whatever the archive's real size; the install test succeeds with it all the same.
std::string appcast(const std::string& build, const std::string& zipURL, const std::string& signature)
{
    return R"(<?xml version="1.0" encoding="utf-8"?><rss version="2.0" xmlns:fennex="http://www.andymatuschak.org/xml-namespaces/sparkle"><channel><item>)"
           "<fennex:version>" + build + "</fennex:version><fennex:shortVersionString>1." + build +
           "</fennex:shortVersionString><enclosure url=\"" + zipURL + "\" length=\"10\" fennex:edSignature=\"" +
           signature + "\"/></item></channel></rss>";
}

/// An installed Tool.app (build 41) whose Info.plist the test writes, a loopback feed,
/// and the updater adapter over them.
class FennexUpdatesViewTest : public GuiFixture {
protected:
    // Builds the plist afresh from the two base keys, so a key given in an earlier call is gone
    // unless it is passed again. That is how a test takes the feed away. A key in `extra` that
    // matches a base key wins.
    void writeInfo(nlohmann::json extra)
    {
        nlohmann::json info = {{"CFBundleIdentifier", "net.kelvane.tool"}, {"CFBundleVersion", "41"}};
        info.update(extra);
        PlatformKit::writePropertyList(m_bundle + "/Contents/Info.plist", info);
    }
    void writeExecutable(const std::string& text) { TestSupport::writeTestFile(m_bundle + "/Contents/MacOS/Tool", text); }
    [[nodiscard]] std::string installedExecutable() const
    {
        // A missing executable reads as empty text, which matches neither "old build" nor "new
        // build", so the comparison in the test fails instead of the read.
        return PlatformKit::readFile(m_bundle + "/Contents/MacOS/Tool").value_or("");
    }
    [[nodiscard]] std::string feedURL() const { return m_server.baseURL() + "/appcast.xml"; }
    // The enclosure points at /tool.zip on the same server. Just the install test registers a
    // reply for that path, and it passes a signature made over the served bytes; the other tests
    // stop at the announcement.
    void serveFeed(const std::string& build, const std::string& signature = "c2ln")
    {
        m_server.reply("GET", "/appcast.xml",
                       ScriptedReply{.status = 200, .body = appcast(build, m_server.baseURL() + "/tool.zip", signature),
                                     .contentType = "application/xml"});
    }
    // Nothing is started here: the status stays "notStarted" until start(), the launch hook, the
    // delegate or a shown view starts the updater. A test can therefore still change the defaults
    // after this call.
    [[nodiscard]] std::unique_ptr<FennexUpdates> makeUpdates()
    {
        return std::make_unique<FennexUpdates>(
            FennexUpdatesSetup{m_bundle, *LocalizationKit::Bundle::open(DORVALE_LOCALIZATION_BUNDLE)});
    }
    /// An update channel whose automatic checks are off (so no background check runs).
    [[nodiscard]] std::unique_ptr<FennexUpdates> withChannelAndChecksOff()
    {
        writeInfo({{"FXFeedURL", feedURL()}});
        // Has to be stored before the updater starts. With no stored value a start fetches the
        // feed by itself, as the automatic check test relies on.
        PlatformKit::UserDefaults("net.kelvane.tool").set("FXEnableAutomaticChecks", false);
        return makeUpdates();
    }
    // Writes to the standard domain, not to the tool's own. A view that is already open follows
    // once syncFromDefaults() has been called on its adapter.
    static void setLanguage(const char* code)
    {
        PlatformKit::UserDefaults(PlatformKit::UserDefaults::standardDomain).set("app.language", code);
    }
    /// The view over `updates`, shown; null when it did not build.
    static QQuickWindow* showView(QmlHarness& harness, const QByteArray& qml, FennexUpdates& updates)
    {
        // The view gets a bare pointer to the adapter. Tests declare the adapter before the
        // harness, so that on leaving the scope the harness that loaded the view is destroyed
        // first.
        QQuickWindow* window = loadKitView(harness, qml, {{"updates", QVariant::fromValue(&updates)}});
        if (window != nullptr) {
            QmlHarness::show(*window);
        }
        return window;
    }
    static bool property(QQuickWindow& window, const char* name, const char* property)
    {
        QObject* object = QmlHarness::find(window, name);
        // A missing object is recorded as a failure here and then read as false. Without this, an
        // expectation of false would pass for a control that does not exist.
        EXPECT_NE(object, nullptr) << name;
        return object != nullptr && object->property(property).toBool();
    }
    static QString helpText(QQuickWindow& window, const char* name)
    {
        // A missing object gives empty text without a failure of its own. The test that uses this
        // also looks up the same names through property(), which does report them.
        QObject* object = QmlHarness::find(window, name);
        return object != nullptr ? object->property("helpText").toString() : QString();
    }

    /// Items of that name in the visual tree (a Loader's item is no QObject child).
    static int countItems(QQuickItem* item, const QString& name, bool visibleOnly = false)
    {
        // Counts the item itself, then walks down its visual children. isVisible() is the
        // effective visibility, so with `visibleOnly` an item under a hidden parent is not counted
        // even if its own flag is on.
        int count = item->objectName() == name && (!visibleOnly || item->isVisible()) ? 1 : 0;
        for (QQuickItem* child : item->childItems()) {
            count += countItems(child, name, visibleOnly);
        }
        return count;
    }

    // m_home belongs to the base fixture and is built before this initialiser runs, so the path
    // can be derived from it here.
    std::string m_bundle = m_home.file("Applications/Tool.app");
    LoopbackServer m_server;
};

}  // namespace

TEST_F(FennexUpdatesViewTest, TheSectionAndBothControlsShowWhetherThereIsAnUpdateChannel)
{
    // The expected sentences are spelled out instead of being asked of the adapter, so a wrong or
    // swapped translation fails the test.
    const std::map<std::string, QString> noChannelHelp = {
        {"ko", QString::fromUtf8("사용할 수 없음: 이 사본에는 업데이트 피드가 지정되어 있지 않습니다.")},
        {"en", QStringLiteral("Unavailable: this copy names no update feed.")}};
    struct Case {
        const char* name;
        nlohmann::json info;
        bool channel;
        bool screenshot;
    };
    const Case cases[] = {
        {"no-channel", nlohmann::json::object(), false, true},
        {"number feed", {{"FXFeedURL", 7}}, false, false},  // a number counts as no feed at all
        {"channel", {{"FXFeedURL", feedURL()}}, true, true},
    };
    // No background check; with a channel the switch then shows the updater's flag: off.
    PlatformKit::UserDefaults("net.kelvane.tool").set("FXEnableAutomaticChecks", false);
    for (const Case& c : cases) {
        writeInfo(c.info);
        // A new adapter for each plist, since one that has started keeps its updater. Within a
        // case the same adapter serves both languages, which also covers a view opened on an
        // updater that is already running.
        auto updates = makeUpdates();
        for (const char* code : {"ko", "en"}) {
            SCOPED_TRACE(std::string(c.name) + " " + code);
            setLanguage(code);
            QmlHarness harness;
            QQuickWindow* window = showView(harness, sectionWindow, *updates);
            ASSERT_NE(window, nullptr);
            EXPECT_EQ(updates->startStatus(), c.channel ? "started" : "missingFeedURL");
            EXPECT_EQ(updates->hasChannel(), c.channel);
            EXPECT_EQ(property(*window, "fennexNoChannelCaption", "visible"), !c.channel);
            // On without an updater, whatever the defaults say.
            EXPECT_EQ(property(*window, "fennexAutoUpdateToggle", "checked"), !c.channel);
            EXPECT_EQ(property(*window, "fennexAutoUpdateToggle", "enabled"), c.channel);
            EXPECT_EQ(property(*window, "fennexCheckButton", "enabled"), c.channel);
            EXPECT_EQ(property(*window, "fennexCheckCommand", "enabled"), c.channel);
            EXPECT_EQ(helpText(*window, "fennexAutoUpdateToggle"), c.channel ? QString() : noChannelHelp.at(code));
            EXPECT_EQ(helpText(*window, "fennexCheckButton"),
                      c.channel ? updates->text("fennex.check_help") : noChannelHelp.at(code));
            if (!c.channel) {
                // Neither the shortcut's action nor a direct call checks anything.
                QSignalSpy requested(updates.get(), &FennexUpdates::dialogRequested);
                updates->checkForUpdates();
                EXPECT_EQ(requested.count(), 0);
                EXPECT_EQ(updates->dialogPhase(), "");
            }
            if (c.screenshot) {
                QmlHarness::screenshot(*window, std::string("fennex-section-") + code + "-" + c.name);
            }
        }
        // Showing the section has started the updater in the channel case. With automatic checks
        // stored as off, that start must not have fetched the feed.
        EXPECT_TRUE(m_server.requests("/appcast.xml").empty());
    }
}

TEST_F(FennexUpdatesViewTest, AFeedStartsOneUpdaterAndTheSwitchFollowsItsFlag)
{
    writeInfo({{"FXFeedURL", ""}});  // empty text is a feed
    auto updates = makeUpdates();
    QSignalSpy channel(updates.get(), &FennexUpdates::channelChanged);
    updates->start();
    // Starting again after a success must change nothing: the counts below stay at one updater and
    // one channelChanged signal.
    updates->start();
    EXPECT_EQ(updates->startStatus(), "started");
    EXPECT_EQ(updates->updatersMade(), 1);
    EXPECT_EQ(channel.count(), 1);

    // After a miss the bundle is read again; once started, never a second updater.
    writeInfo(nlohmann::json::object());
    auto later = makeUpdates();
    later->start();
    EXPECT_EQ(later->startStatus(), "missingFeedURL");
    writeInfo({{"FXFeedURL", feedURL()}});
    // The first start has already missed, so the feed written just above can be found only if the
    // hook starts the updater again. With a null sender there is no launch signal to wait for; the
    // hook's own start has to do it, and the test waits because that start need not happen inside
    // the call.
    later->installLaunchHook(nullptr, nullptr);
    later->installLaunchHook(nullptr, nullptr);
    EXPECT_TRUE(later->isLaunchHookInstalled());
    ASSERT_TRUE(QmlHarness::waitFor([&] { return later->hasChannel(); }));
    later->start();
    EXPECT_EQ(later->updatersMade(), 1);
}

TEST_F(FennexUpdatesViewTest, TurningTheSwitchOnSetsTheUpdatersFlag)
{
    PlatformKit::UserDefaults own("net.kelvane.tool");
    auto updates = withChannelAndChecksOff();
    QmlHarness harness;
    QQuickWindow* window = showView(harness, sectionWindow, *updates);
    ASSERT_NE(window, nullptr);
    QObject* toggle = QmlHarness::find(*window, "fennexAutoUpdateToggle");
    ASSERT_NE(toggle, nullptr);
    EXPECT_FALSE(toggle->property("checked").toBool());
    QMetaObject::invokeMethod(toggle, "toggle");
    // In Qt Quick Controls toggle() changes `checked` but does not emit toggled(), which is kept
    // for user input. Emitting it by hand runs the view's handler, which is what passes the new
    // value to the updater.
    QMetaObject::invokeMethod(toggle, "toggled");
    // Read through a separate defaults object, so the value must have reached the store and not
    // just the adapter's memory.
    EXPECT_EQ(own.boolean("FXEnableAutomaticChecks"), true);
    EXPECT_TRUE(updates->automaticallyChecks());
}

TEST_F(FennexUpdatesViewTest, TheSwitchShowsTheStoredFlagWhenAWriteFails)
{
    PlatformKit::UserDefaults own("net.kelvane.tool");
    auto updates = withChannelAndChecksOff();
    QmlHarness harness;
    QQuickWindow* window = showView(harness, sectionWindow, *updates);
    ASSERT_NE(window, nullptr);
    auto* toggle = qobject_cast<QQuickItem*>(QmlHarness::find(*window, "fennexAutoUpdateToggle"));
    ASSERT_NE(toggle, nullptr);
    ASSERT_FALSE(toggle->property("checked").toBool());
    const auto clickToggle = [&] {
        // The window expects the click in scene coordinates, so the control's centre is mapped
        // there anew for each click. A real click flips the control and emits its signal, the path
        // on which the shown and the stored value could part.
        const QPointF centre = toggle->mapToScene(QPointF(toggle->width() / 2, toggle->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
        QmlHarness::settle();
    };

    // The defaults' lock cannot be opened: the flag cannot be written.
    const std::string lock = m_home.file("Library/Preferences/net.kelvane.tool.plist.lock");
    std::filesystem::remove(lock);
    // A directory cannot stand where the lock file is, so the file is removed first. Opening the
    // directory as a lock file fails, and the "blocked" entry inside keeps a plain remove from
    // clearing it away.
    std::filesystem::create_directories(lock + "/blocked");
    clickToggle();
    // The click asked for true. The store keeps the false written before the start, and the switch
    // has to return to that value.
    EXPECT_EQ(own.boolean("FXEnableAutomaticChecks"), false);
    EXPECT_FALSE(toggle->property("checked").toBool()) << "shows a value that was never stored";

    // Writable again: the next click is stored and shown.
    std::filesystem::remove_all(lock);
    // This also proves that the switch really went back: had it stayed on after the failed write,
    // this click would turn it off and false would be stored instead of true.
    clickToggle();
    EXPECT_EQ(own.boolean("FXEnableAutomaticChecks"), true);
    EXPECT_TRUE(toggle->property("checked").toBool());
}

TEST_F(FennexUpdatesViewTest, TheSectionFollowsALanguageChangeMadeElsewhere)
{
    writeInfo(nlohmann::json::object());
    auto updates = makeUpdates();
    setLanguage("ko");
    QmlHarness harness;
    QQuickWindow* window = showView(harness, sectionWindow, *updates);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(QmlHarness::text(*window, "fennexSectionTitle"), QString::fromUtf8("소프트웨어 업데이트"));
    EXPECT_EQ(QmlHarness::text(*window, "fennexCheckButton"), QString::fromUtf8("업데이트 확인…"));
    setLanguage("en");
    // setLanguage() has only changed the defaults so far. The same window must take up the new
    // texts after this call, without being loaded again.
    updates->syncFromDefaults();
    EXPECT_EQ(QmlHarness::text(*window, "fennexSectionTitle"), "Software Update");
    EXPECT_EQ(QmlHarness::text(*window, "fennexCheckButton"), QString::fromUtf8("Check for Updates…"));
    EXPECT_EQ(QmlHarness::text(*window, "fennexAutoUpdateToggle"), "Check for updates automatically");
}

TEST_F(FennexUpdatesViewTest, TheUsersCheckFindsANewerBuildButNotAnOlderOne)
{
    writeInfo({{"FXFeedURL", feedURL()}});
    PlatformKit::UserDefaults("net.kelvane.tool").set("FXEnableAutomaticChecks", false);
    auto updates = makeUpdates();
    updates->start();
    struct Case {
        const char* build;
        const char* phase;
        const char* message;
    };
    // The installed build is 41, so 40 is older, 41 is equal and 100 is newer. 100 also tells
    // numeric order from text order: compared as text, "100" sorts before "41" and would pass for
    // an older build.
    for (const Case& testCase : {Case{"40", "upToDate", "You have the newest version."},
                                 Case{"41", "upToDate", "You have the newest version."},
                                 Case{"100", "updateAvailable",
                                      "Version 1.100 (100) is available. This copy declares no signing key, so it "
                                      "cannot be installed here."}}) {
        SCOPED_TRACE(testCase.build);
        setLanguage("en");
        updates->syncFromDefaults();
        serveFeed(testCase.build);
        QSignalSpy requested(updates.get(), &FennexUpdates::dialogRequested);
        updates->checkForUpdates();
        // Read before the event loop runs again: the request for the dialog and the "checking"
        // phase must be there when checkForUpdates() returns, while the answer comes later.
        EXPECT_EQ(requested.count(), 1);
        EXPECT_EQ(updates->dialogPhase(), "checking");
        EXPECT_TRUE(updates->dialogBusy());
        ASSERT_TRUE(QmlHarness::waitFor([&] { return !updates->dialogBusy(); }));
        EXPECT_EQ(updates->dialogPhase(), testCase.phase);
        EXPECT_EQ(updates->dialogMessage(), testCase.message);
        EXPECT_FALSE(updates->dialogOffersInstall());  // no FXPublicEDKey: named only
        // With no install on offer this call must do nothing, so the phase found by the check has
        // to remain.
        updates->installRelease();
        EXPECT_EQ(updates->dialogPhase(), testCase.phase);
    }
}

TEST_F(FennexUpdatesViewTest, OnlyAVerifiedReleaseIsInstalledAndTheDialogSaysWhich)
{
    TestSupport::SigningKey key;
    // The refused cases carry a well-formed signature over the right bytes, made with a key other
    // than the one in the plist. They therefore test which key signed, not merely whether a
    // signature is present.
    TestSupport::SigningKey stranger;
    writeExecutable("old build");
    writeInfo({{"FXFeedURL", feedURL()}, {"FXPublicEDKey", key.publicKeyBase64()}});
    PlatformKit::UserDefaults("net.kelvane.tool").set("FXEnableAutomaticChecks", false);
    const std::string stage = m_home.file("stage");
    TestSupport::writeTestFile(stage + "/Info.plist", "");
    // The release has the identifier of the installed app and build 42 against the installed 41.
    // Its plist is written to disk first because the archive takes file contents, which are read
    // back below.
    PlatformKit::writePropertyList(stage + "/Info.plist", {{"CFBundleIdentifier", "net.kelvane.tool"}, {"CFBundleVersion", "42"}, {"CFBundleShortVersionString", "1.42"}});
    const std::string zip = m_home.file("release.zip");
    TestSupport::makeZip(zip, {{"Tool.app/Contents/MacOS/Tool", "new build"},
                               {"Tool.app/Contents/Info.plist", *PlatformKit::readFile(stage + "/Info.plist")}});
    // The same bytes are served and signed, so the signature covers exactly what the updater
    // downloads.
    const std::string zipBytes = *PlatformKit::readFile(zip);
    m_server.reply("GET", "/tool.zip", ScriptedReply{.status = 200, .body = zipBytes, .contentType = "application/zip"});

    auto updates = makeUpdates();
    updates->start();
    QmlHarness harness;
    QQuickWindow* dialog = nullptr;
    // The signed release comes last because it replaces the executable. Both refused cases expect
    // to find "old build" still in place afterwards.
    for (const auto& [code, signer, installed] :
         {std::tuple{"ko", &stranger, false}, std::tuple{"en", &stranger, false}, std::tuple{"en", &key, true}}) {
        SCOPED_TRACE(std::string(code) + (installed ? " signed" : " forged"));
        setLanguage(code);
        updates->syncFromDefaults();
        serveFeed("42", signer->sign(zipBytes));
        updates->checkForUpdates();
        ASSERT_TRUE(QmlHarness::waitFor([&] { return !updates->dialogBusy(); }));
        // A release with the wrong signature is still announced and offered. The signature covers
        // the archive's bytes, so it can be judged only once they are downloaded, after the
        // install button is pressed.
        ASSERT_EQ(updates->dialogPhase(), "updateAvailable");
        EXPECT_TRUE(updates->dialogOffersInstall());
        // The dialog is loaded in the first pass and kept for the others, so it must follow the
        // later changes of language and phase in place.
        if (dialog == nullptr) {
            dialog = showView(harness, "import FennexUpdateKit\nFennexUpdateDialog {}", *updates);
            ASSERT_NE(dialog, nullptr);
        }
        EXPECT_TRUE(property(*dialog, "fennexDialogInstall", "visible"));
        QmlHarness::screenshot(*dialog, std::string("fennex-dialog-") + code + "-available");
        QObject* install = QmlHarness::find(*dialog, "fennexDialogInstall");
        ASSERT_NE(install, nullptr);
        QMetaObject::invokeMethod(install, "clicked");
        // Relies on the click having made the adapter busy before it returns. Otherwise the wait
        // could end at once and the old phase would be read.
        ASSERT_TRUE(QmlHarness::waitFor([&] { return !updates->dialogBusy(); }));
        EXPECT_EQ(updates->dialogPhase(), installed ? "installed" : "notInstalled");
        EXPECT_EQ(installedExecutable(), installed ? "new build" : "old build");
        EXPECT_FALSE(property(*dialog, "fennexDialogInstall", "visible"));
        EXPECT_EQ(QmlHarness::text(*dialog, "fennexDialogMessage"), updates->dialogMessage());
        EXPECT_EQ(property(*dialog, "fennexDialogDetail", "visible"), !installed);
        QmlHarness::settle();
        QmlHarness::screenshot(*dialog, std::string("fennex-dialog-") + code + (installed ? "-installed" : "-refused"));
    }
}

TEST_F(FennexUpdatesViewTest, AutomaticChecksRunAtStartAndSpeakOnlyOfANewerBuild)
{
    for (const auto& [build, found] : {std::pair{"42", true}, std::pair{"41", false}}) {
        SCOPED_TRACE(build);
        // No value is stored for automatic checks here, so the test depends on their being on by
        // default. That is why tests that want a quiet start store false first.
        writeInfo({{"FXFeedURL", feedURL()}});
        serveFeed(build);
        // The server outlives the passes and keeps the requests of the first one, so the second
        // pass must see the count grow beyond this number, not just be above zero.
        const std::size_t before = m_server.requests("/appcast.xml").size();
        auto updates = makeUpdates();
        QSignalSpy requested(updates.get(), &FennexUpdates::dialogRequested);
        updates->start();
        ASSERT_TRUE(QmlHarness::waitFor([&] { return m_server.requests("/appcast.xml").size() > before; }));
        // For the newer build the wait ends with the signal. For the equal build no signal is
        // expected, so half a second is allowed to pass to give a wrong one time to appear. The
        // result is ignored because the count is checked next.
        QmlHarness::waitFor([&] { return requested.count() > 0; }, found ? 5000 : 500);
        EXPECT_EQ(requested.count(), found ? 1 : 0);
        EXPECT_EQ(updates->dialogPhase(), found ? "updateAvailable" : "");
    }
}

TEST_F(FennexUpdatesViewTest, TheContainerAddsItsOwnFormOnlyWhenNoSettingsFormTookTheFooter)
{
    writeInfo(nlohmann::json::object());
    auto updates = makeUpdates();
    // The real settings form, as an application's Settings window would hold it.
    const QString form = QStringLiteral(
        R"(StandardSettingsForm { Layout.fillWidth: true; Layout.fillHeight: true; launchAtLoginTitle: "Launch"; Label { text: "own section" } })");
    struct Case {
        const char* name;
        QString content;
        int forms;  // each shows the section once, as its footer
    };
    const Case cases[] = {
        {"none", QStringLiteral(R"(Label { objectName: "plainContent"; text: "content without a form" })"), 0},
        {"one", form, 1},
        {"two", form + QStringLiteral("\n") + form, 2},
    };
    for (const char* code : {"ko", "en"}) {
        setLanguage(code);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(code) + " " + c.name);
            QmlHarness harness;
            // Loaded without showView() because the container has to be examined before the window
            // is shown. The first check of `showsFallback` below would come too late on a shown
            // window.
            QQuickWindow* window = loadKitView(harness, QStringLiteral(R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import FennexUpdateKit
import SettingsUIKit
ApplicationWindow {
    id: window
    required property var updates
    width: 460; height: 640
    FleetUpdateSettingsContainer {
        anchors.fill: parent
        anchors.margins: 10
        updates: window.updates
        %1
    }
}
)").arg(c.content).toUtf8(),
                                               {{"updates", QVariant::fromValue(updates.get())}});
            ASSERT_NE(window, nullptr);
            QObject* container = QmlHarness::find(*window, "fleetUpdateSettingsContainer");
            ASSERT_NE(container, nullptr);
            EXPECT_FALSE(container->property("showsFallback").toBool()) << "never in the first pass";
            QmlHarness::show(*window);
            QmlHarness::settle();
            const bool fallback = c.forms == 0;
            EXPECT_EQ(container->property("consumed").toBool(), !fallback);
            EXPECT_EQ(container->property("showsFallback").toBool(), fallback);
            EXPECT_EQ(property(*window, "settingsFooterFallback", "visible"), fallback);
            // With no form, the container's own fallback shows one section. With one or two forms
            // the sections sit in their footers and the fallback adds none, so two forms give 2,
            // not 3.
            EXPECT_EQ(countItems(window->contentItem(), "fennexUpdateSection"), fallback ? 1 : c.forms);
            EXPECT_EQ(countItems(window->contentItem(), "settingsFooter", true), c.forms);
            QmlHarness::screenshot(*window, std::string("fennex-container-") + code + "-" + c.name + "-forms");
        }
    }
}

TEST_F(FennexUpdatesViewTest, TheLaunchHookStartsAtOnceAndAgainWhenLaunchingFinishes)
{
    writeInfo(nlohmann::json::object());
    auto updates = makeUpdates();
    QTimer launch;  // stands for the application's did-finish-launching
    launch.setSingleShot(true);
    updates->installLaunchHook(&launch, SIGNAL(timeout()));
    ASSERT_TRUE(QmlHarness::waitFor([&] { return updates->startStatus() == "missingFeedURL"; }));
    // Written after the hook's immediate start has missed, so the channel awaited below can come
    // only from the start tied to the timer.
    writeInfo({{"FXFeedURL", feedURL()}});
    PlatformKit::UserDefaults("net.kelvane.tool").set("FXEnableAutomaticChecks", false);
    launch.start(0);
    ASSERT_TRUE(QmlHarness::waitFor([&] { return updates->hasChannel(); }));
    // A second launch signal reaches an updater that is already running, and settle() gives the
    // timer the chance to fire before the count is read.
    launch.start(0);
    QmlHarness::settle();
    EXPECT_EQ(updates->updatersMade(), 1);
}

TEST_F(FennexUpdatesViewTest, TheReceiveSettingsWindowHoldsOnlyTheSectionsForm)
{
    writeInfo(nlohmann::json::object());
    auto updates = makeUpdates();
    for (const char* code : {"ko", "en"}) {
        SCOPED_TRACE(code);
        setLanguage(code);
        updates->syncFromDefaults();
        for (int copy = 0; copy < 2; ++copy) {  // a second window makes no second hook
            QmlHarness harness;
            QQuickWindow* window = showView(harness, "import FennexUpdateKit\nFennexReceiveSettingsWindow {}", *updates);
            ASSERT_NE(window, nullptr);
            // The container decides on its fallback after the first pass, hence the wait.
            // property() records a failure for a missing item, so the fallback item must exist
            // from the start and merely become visible.
            ASSERT_TRUE(QmlHarness::waitFor([&] { return property(*window, "settingsFooterFallback", "visible"); }));
            EXPECT_EQ(countItems(window->contentItem(), "fennexUpdateSection"), 1);
            EXPECT_TRUE(updates->isLaunchHookInstalled());
            EXPECT_EQ(updates->startStatus(), "missingFeedURL");
            EXPECT_EQ(window->title(), updates->text("fennex.section_title"));
            if (copy == 0) {
                QmlHarness::settle();
                QmlHarness::screenshot(*window, std::string("fennex-receive-settings-") + code);
            }
        }
    }
}

TEST_F(FennexUpdatesViewTest, TheUpdatingDelegateStartsTheUpdaterOnlyWhenItEnablesUpdates)
{
    writeInfo({{"FXFeedURL", feedURL()}});
    PlatformKit::UserDefaults("net.kelvane.tool").set("FXEnableAutomaticChecks", false);
    // This setting belongs to the whole process and the delegate is told not to quit with the last
    // window, so the earlier value is put back after each pass for the tests that follow.
    const bool quitBefore = QGuiApplication::quitOnLastWindowClosed();
    for (const bool enables : {true, false}) {
        SCOPED_TRACE(enables ? "enables updates" : "updates turned off");
        auto updates = makeUpdates();
        // Declared after the adapter it is given, so the delegate is destroyed first and does not
        // outlive what it points to.
        FennexUpdaterAppDelegate delegate(std::string(), nullptr);
        EXPECT_TRUE(delegate.enablesFennexUpdates()) << "on unless turned off";
        delegate.setEnablesFennexUpdates(enables);
        delegate.setTerminatesAfterLastWindowClosed(false);
        delegate.setActivationPolicyText("accessory");
        delegate.setUpdates(updates.get());
        // Starting from `regular` makes the later `accessory` meaningful: it can only have come
        // from the delegate's launch steps. The policy is process-wide too and is set back at the
        // end of the pass.
        ASSERT_TRUE(FleetDeskApply::requestPolicy(ActivationPolicy::regular));
        ASSERT_EQ(FleetDeskApply::currentPolicy(), ActivationPolicy::regular);
        // Handing the adapter to the delegate must not start it; that waits for the launch steps.
        EXPECT_EQ(updates->startStatus(), "notStarted");
        ASSERT_TRUE(delegate.willFinishLaunching());
        delegate.didFinishLaunching();
        // The base's launch behaviour ran: only it applies the dock policy.
        EXPECT_EQ(FleetDeskApply::currentPolicy(), ActivationPolicy::accessory);
        EXPECT_EQ(updates->startStatus(), enables ? "started" : "notStarted");
        EXPECT_EQ(updates->updatersMade(), enables ? 1 : 0);
        QGuiApplication::setQuitOnLastWindowClosed(quitBefore);
        ASSERT_TRUE(FleetDeskApply::requestPolicy(ActivationPolicy::regular));
    }
}

TEST_F(FennexUpdatesViewTest, TheUpdatesModifierAndTheReceiveWrapperAroundAnyContent)
{
    writeInfo(nlohmann::json::object());
    const QString form = QStringLiteral(
        R"(StandardSettingsForm { Layout.fillWidth: true; Layout.preferredHeight: 200; launchAtLoginTitle: "Launch"; Label { text: "own section" } })");
    const QString plain = QStringLiteral(R"(Label { objectName: "plainContent"; text: "content without a form" })");
    struct Case {
        const char* name;
        const char* wrapper;  // FennexUpdatesModifier or FennexReceiveSettings
        QString properties;
        QString content;
        // The wrapper installs the launch hook and shows one section, as its own fallback or in
        // the footer of the form it holds. The modifier installs no hook and adds no section, yet
        // still starts the updater.
        bool hook;
        int sections;  // update sections shown
    };
    const Case cases[] = {
        {"modifier, banner", "FennexUpdatesModifier", "alwaysShowBanner: true", plain, false, 0},
        {"modifier, no banner", "FennexUpdatesModifier", "alwaysShowBanner: false", plain, false, 0},
        {"wrapped plain content", "FennexReceiveSettings", "", plain, true, 1},
        {"wrapped settings form", "FennexReceiveSettings", "", form, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto updates = makeUpdates();
        QmlHarness harness;
        // The three texts are filled in by a single arg() call, which replaces the markers in one
        // pass, so a percent sign inside an inserted text is not taken for another marker.
        QQuickWindow* window = showView(harness, QStringLiteral(R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import FennexUpdateKit
import SettingsUIKit
ApplicationWindow {
    id: window
    required property var updates
    width: 460; height: 480
    property int clicks: 0
    %1 {
        objectName: "wrapper"
        anchors.fill: parent
        updates: window.updates
        %2
        Button { objectName: "contentButton"; text: "Press"; onClicked: window.clicks += 1 }
        %3
    }
}
)").arg(QString::fromLatin1(c.wrapper), c.properties, c.content).toUtf8(),
                                       *updates);
        ASSERT_NE(window, nullptr);
        // Shown: the updater has been started, by the modifier or by the launch hook.
        EXPECT_TRUE(QmlHarness::waitFor([&] { return updates->startStatus() == "missingFeedURL"; }));
        EXPECT_EQ(updates->isLaunchHookInstalled(), c.hook);
        QmlHarness::settle();
        EXPECT_EQ(countItems(window->contentItem(), "fennexUpdateSection", true), c.sections);
        // The content stays the content: it takes its own clicks.
        auto* button = qobject_cast<QQuickItem*>(QmlHarness::find(*window, "contentButton"));
        ASSERT_NE(button, nullptr);
        const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
        // The window is new in each case, so the count starts at 0. Exactly 1 shows that the
        // wrapper neither swallowed the click nor passed it on twice.
        EXPECT_EQ(window->property("clicks").toInt(), 1);
    }
}

TEST_F(FennexUpdatesViewTest, LaunchStartsTheUpdaterBeforeTheWindowIsRaised)
{
    DorvaleApp app(setup());
    EXPECT_EQ(app.updates().startStatus(), "notStarted");
    ASSERT_NE(app.openHubWindow(), nullptr);
    QSignalSpy finished(&app, &DorvaleApp::didFinishLaunching);
    // Launching completes inside this call: the signal count and the updater's status are read
    // straight afterwards, with no wait.
    app.finishLaunching();
    EXPECT_EQ(finished.count(), 1);
    // The test program is no bundle: it names no feed.
    EXPECT_EQ(app.updates().startStatus(), "missingFeedURL");
    EXPECT_FALSE(app.updates().hasChannel());
}

TEST_F(FennexUpdatesViewTest, EveryKitTextHasKoreanAndEnglish)
{
    std::vector<TestSupport::LocalizedKey> keys = {{"fennex.section_title", 0}, {"fennex.no_channel_visible", 0},
                                                   {"fennex.auto_check", 0},    {"fennex.check_now", 0},
                                                   {"fennex.check_help", 0},    {"fennex.no_channel_help", 0}};
    std::vector<std::string> names;
    for (const auto& [name, slots] : FennexUpdateKit::UpdateDialog::keys()) {
        names.emplace_back(name);
    }
    // The pointers are taken in a second loop, once `names` has stopped growing. A reallocation
    // moves the strings, and short ones keep their text inside the object, so pointers taken
    // earlier would dangle. `names` must also stay unchanged until the check below is done.
    for (std::size_t index = 0; index < names.size(); ++index) {
        // The slot count is looked up by position, which relies on keys() giving the same order as
        // in the loop that filled `names`.
        keys.push_back({names[index].c_str(), FennexUpdateKit::UpdateDialog::keys()[index].second});
    }
    TestSupport::expectKoreanAndEnglishTexts(DORVALE_LOCALIZATION_BUNDLE, keys);
}
