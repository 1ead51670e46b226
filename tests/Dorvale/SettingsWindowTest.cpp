/*
 * Drives the Settings window of a DorvaleApp running inside the test, reaching its QML objects by
 * object name, and checks what arrives in the window, in the model and in the preference files of
 * a temporary home. A test sets the environment it needs, makes the application, then opens the
 * window through the fixture, which also points About at the built bundle. Actions that write do
 * so on workers, so their results are waited for before a file or a row is read. The last test
 * opens no window: it scans the views for the text keys they use and looks for both languages'
 * texts.
 */
#include "Dorvale/DorvaleApp.h"

#include "GuiFixture.h"
#include "QmlHarness.h"
#include "KitViewSupport.h"

#include "DorvaleCore/VarnEndpoint.h"
#include "LocalizationKit/Bundle.h"
#include "LocalizationKit/StringsFile.h"
#include "PlatformKit/Environment.h"
#include "PlatformKit/FileSystem.h"
#include "PlatformKit/PropertyList.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJSEngine>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <future>
#include <regex>
#include <set>
#include <sstream>

using namespace Dorvale;
using namespace DorvaleTest;

namespace {

class SettingsWindowTest : public GuiFixture {
protected:
    void TearDown() override
    {
        // Both variables are cleared whichever test set them, so that the next one starts without
        // them. The test's application, a local of its body, is already gone by then.
        for (const char* name : {"VARN_DEV", "VARN_BASE_URL"}) {
            m_home.setEnv(name, std::nullopt);
        }
        // The closed windows' scene-graph resources go with the deferred deletions.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QmlHarness::settle();
    }
    /// The built application bundle, for About.
    static std::string applicationBundle()
    {
        // Three steps up from the executable: X.app/Contents/MacOS/X would give X.app.
        return std::filesystem::path(DORVALE_EXECUTABLE).parent_path().parent_path().parent_path().string();
    }
    // Also works on a window that is already open. It returns a value, so it cannot use ASSERT: a
    // missing window is recorded as a failure and null is returned, which the caller has to check
    // before going on.
    QQuickWindow* open(DorvaleApp& app)
    {
        app.model().openSettings();
        QQuickWindow* window = app.settingsWindow();
        EXPECT_NE(window, nullptr);
        if (window != nullptr) {
            // The running process is the test program, so About is told which bundle to describe.
            window->setProperty("bundlePath", QString::fromStdString(applicationBundle()));
            QmlHarness::show(*window);
        }
        return window;
    }
    // False for a hidden item and equally for one that does not exist, so a check that something
    // is not shown proves little unless the same name is seen shown elsewhere. isVisible() also
    // takes hidden parents into account.
    static bool shown(QQuickWindow& window, const QString& objectName)
    {
        auto* item = qobject_cast<QQuickItem*>(findObject(window, objectName));
        return item != nullptr && item->isVisible();
    }
    // Emits the signal directly, with no mouse event, so it reaches the handler even of a disabled
    // button; whether a button is enabled has to be checked by its property. The ASSERT leaves
    // this function only, and the calling test goes on.
    static void click(QQuickWindow& window, const QString& objectName)
    {
        auto* item = qobject_cast<QQuickItem*>(findObject(window, objectName));
        ASSERT_NE(item, nullptr) << objectName.toStdString();
        QMetaObject::invokeMethod(item, "clicked");
    }
    /// A monorepo with two fleet applications of which Pendrel is installed.
    std::string writeFleet()
    {
        // The tree is only written here. The caller applies the returned root to the model.
        const std::string root = m_home.file("mono");
        for (const auto& [folder, name, id] : {std::tuple{"pendrel-tarko", "Pendrel", "net.kelvane.pendrel"},
                                               std::tuple{"quill-tarko", "Quill", "net.kelvane.quill"}}) {
            const std::string app = root + "/apps/" + folder;
            TestSupport::writeTestFile(app + "/CMakeLists.txt", "project(x)\n");
            TestSupport::writeTestFile(app + "/Sources/main.cpp", "int main() {}\n");
            PlatformKit::createDirectories(app + "/Packaging");
            PlatformKit::writePropertyList(app + "/Packaging/Info.plist",
                                           {{"CFBundleDisplayName", name}, {"CFBundleShortVersionString", "1.0"},
                                            {"CFBundleIdentifier", id}});
        }
        // The installed copy is no more than an Info.plist, with the identifier and version its
        // packaging has in the monorepo. Quill gets none, which is what makes it count as not
        // installed.
        const std::string installed = m_home.file("Applications/Pendrel.app/Contents");
        PlatformKit::createDirectories(installed);
        PlatformKit::writePropertyList(installed + "/Info.plist",
                                       {{"CFBundleIdentifier", "net.kelvane.pendrel"}, {"CFBundleShortVersionString", "1.0"}});
        return root;
    }
    std::optional<nlohmann::json> domain(const std::string& bundleID) const
    {
        // Reads the file itself, so a test sees what was really stored on disk. No value means
        // that nothing was ever written for that application, or that the file cannot be read.
        const std::string path = m_home.file("Library/Preferences/" + bundleID + ".plist");
        if (!PlatformKit::fileExists(path)) {
            return std::nullopt;
        }
        return PlatformKit::readPropertyList(path);  // absent when unreadable
    }
};

}  // namespace

TEST_F(SettingsWindowTest, OpensFromTheMenuAndEveryOpenWindowTakesTheLanguageAtOnce)
{
    // Set before the application is made, so that the base URL shown in the window has a known
    // value.
    m_home.setEnv("VARN_BASE_URL", std::string("http://127.0.0.1:8765"));
    DorvaleApp app(setup());
    QQuickWindow* hub = app.openHubWindow();
    ASSERT_NE(hub, nullptr);
    QmlHarness::show(*hub);
    QMetaObject::invokeMethod(QmlHarness::find(*hub, "settingsAction"), "trigger");
    ASSERT_TRUE(QmlHarness::waitFor([&] { return app.settingsWindow() != nullptr; }));
    // The menu has already opened the window; open() is called for the rest of its work, setting
    // the bundle path and showing the window.
    QQuickWindow* window = open(app);
    ASSERT_EQ(window, app.settingsWindow()) << "one Settings window";
    EXPECT_EQ(window->minimumSize(), QSize(400, 280));

    const auto bundle = LocalizationKit::Bundle::open(applicationBundle());
    // Guards the two dereferences in the next check.
    ASSERT_TRUE(bundle && bundle->bundleIdentifier());
    EXPECT_EQ(property(*window, "aboutBundleID", "text").toString(), QString::fromStdString(*bundle->bundleIdentifier()));
    EXPECT_TRUE(shown(*window, "aboutBundleID"));
    EXPECT_TRUE(property(*window, "aboutVersion", "text").toString().startsWith("v"));
    EXPECT_EQ(property(*window, "baseURLValue", "text").toString(),
              QString::fromStdString(DorvaleCore::VarnEndpoint::resolved(PlatformKit::currentEnvironment())));
    // The check before this one compares the window with the resolver and would also pass if both
    // ignored the variable; the literal value rules that out.
    EXPECT_EQ(property(*window, "baseURLValue", "text").toString(), "http://127.0.0.1:8765");
    EXPECT_FALSE(shown(*window, "developerSection")) << "no VARN_DEV";
    EXPECT_TRUE(shown(*window, "launchAtLoginSwitch"));

    // What one language is expected to give: `title` and `notice` in the Settings window,
    // `refresh` on a button of the hub, which shows that a window other than the one holding the
    // picker changes too.
    struct Language {
        const char* code;
        const char* title;
        const char* refresh;
        QString notice;
    };
    for (const Language& language : {Language{"ko", "설정", "새로고침", koreanCoverageNotice},
                                     Language{"en", "Settings", "Refresh", englishCoverageNotice}}) {
        SCOPED_TRACE(language.code);
        if (std::string(language.code) == "ko") {
            ASSERT_TRUE(app.model().setLanguage("ko"));
        } else {
            // Through the picker: the model's language, and with it every window.
            emitIndexSignal(findObject(*window, "languagePicker"), "activated", 2);
            // The index 2 emitted above has to stay the English entry; reordering the picker's
            // entries breaks this step. Korean came first, so choosing English is a real change.
            EXPECT_EQ(app.model().language(), "en");
        }
        // The texts are read straight after the change, with no waitFor in between: a window that
        // took the language only later would fail.
        EXPECT_EQ(window->title(), QString::fromUtf8(language.title));
        EXPECT_EQ(QmlHarness::text(*hub, "refreshButton"), QString::fromUtf8(language.refresh));
        EXPECT_EQ(property(*window, "translationCoverageNoticeText", "text").toString(), language.notice);
        if (std::string(language.code) == "ko") {
            expectHangulInNotoCjk(*window, "translationCoverageNoticeText");
        }
        QmlHarness::screenshot(*window, std::string("settings-") + language.code);
    }
}

TEST_F(SettingsWindowTest, DeveloperSectionOnlyWithTheSwitchAndApplyNeedsAFolderAndAnIdleModel)
{
    // Two conditions are at work in this test: the variable makes the developer section appear,
    // and the model's preference makes the monorepo rows inside it appear.
    m_home.setEnv("VARN_DEV", std::string("1"));
    DorvaleApp app(setup());
    AppModel& model = app.model();
    // Switched off explicitly, so that the test does not depend on the preference's default.
    model.setShowDeveloperTools(false);
    QQuickWindow* window = open(app);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(model.setLanguage("ko"));

    EXPECT_TRUE(shown(*window, "developerSection"));
    EXPECT_TRUE(shown(*window, "showDeveloperToolsSwitch"));
    EXPECT_TRUE(shown(*window, "developerBlurb"));
    EXPECT_FALSE(shown(*window, "monorepoRows")) << "the preference is off";
    QmlHarness::screenshot(*window, "settings-developer-off-ko");

    QObject* toggle = findObject(*window, "showDeveloperToolsSwitch");
    // In Qt Quick Controls toggle() changes the state but does not emit toggled, which is kept for
    // a user's own action. The test emits it itself, after the state has changed.
    QMetaObject::invokeMethod(toggle, "toggle");
    QMetaObject::invokeMethod(toggle, "toggled");
    EXPECT_TRUE(model.showDeveloperTools());
    EXPECT_TRUE(shown(*window, "monorepoRows"));
    // The dash stands for a root that has not been set.
    EXPECT_EQ(property(*window, "monorepoRootValue", "text").toString(), QStringLiteral("—"));

    // `text` is what is typed into the folder field, `enabled` whether Apply may then be pressed.
    struct Draft {
        const char* text;
        bool enabled;
    };
    for (const Draft& draft : {Draft{"", false}, Draft{"   \n", false}, Draft{" /srv/mono ", true}}) {
        SCOPED_TRACE(draft.text);
        // Blanks and a line break count as no folder. The third draft is accepted although this
        // test makes no such folder, so the button goes by the text and not by the disk.
        window->setProperty("rootDraft", QString::fromUtf8(draft.text));
        EXPECT_EQ(property(*window, "applyRootButton", "enabled").toBool(), draft.enabled);
    }
    // While the model is busy the button waits, even with a usable folder.
    std::promise<void> release;
    // A plain std::future cannot be copied, and a lambda holding one could not be stored in a
    // std::function; the shared one can be captured by value.
    std::shared_future<void> released = release.get_future().share();
    model.runBusy(QStringLiteral("busy"), [released] {
        // Holds the work open until set_value() below, so the model stays busy for as long as the
        // check needs.
        released.wait();
        return std::function<void()>([] {});
    });
    // The draft is still the last one of the loop, which enabled the button, so being busy is the
    // only reason for it to be disabled now.
    EXPECT_FALSE(property(*window, "applyRootButton", "enabled").toBool());
    release.set_value();
    ASSERT_TRUE(QmlHarness::waitFor([&] { return !model.isBusy(); }));
    EXPECT_TRUE(property(*window, "applyRootButton", "enabled").toBool());

    // The chooser's folder lands in the draft only; nothing is applied.
    QJSEngine* engine = qjsEngine(window);
    ASSERT_NE(engine, nullptr);
    window->setProperty("folderChooser", QVariant::fromValue(engine->evaluate(QStringLiteral("(function (start) { return '/chosen/folder'; })"))));
    click(*window, "chooseFolderButton");
    EXPECT_EQ(window->property("rootDraft").toString(), "/chosen/folder");
    window->setProperty("folderChooser", QVariant::fromValue(engine->evaluate(QStringLiteral("(function (start) { return ''; })"))));
    click(*window, "chooseFolderButton");
    EXPECT_EQ(window->property("rootDraft").toString(), "/chosen/folder") << "a cancelled chooser changes nothing";
    // The draft holds a folder by now, yet the model's root is still empty: choosing alone applies
    // nothing.
    EXPECT_EQ(model.monorepoRootPath(), QString());

    // Applying passes the text as typed; the facade keeps it trimmed.
    const std::string root = writeFleet();
    // The blanks around the path tell the text as typed from the trimmed one in the checks that
    // follow.
    window->setProperty("rootDraft", QString::fromStdString(" " + root + " "));
    click(*window, "applyRootButton");
    ASSERT_TRUE(QmlHarness::waitFor([&] { return model.lastActionLog().startsWith(QStringLiteral("✓ monorepo root")); }, 60000));
    // Of the two blanks after the arrow one belongs to the log line and the other was typed; the
    // typed blank at the end is kept as well.
    EXPECT_EQ(model.lastActionLog(), QString::fromStdString("✓ monorepo root →  " + root + " "));
    EXPECT_EQ(model.monorepoRootPath(), QString::fromStdString(root));
    EXPECT_EQ(property(*window, "monorepoRootValue", "text").toString(), QString::fromStdString(root));
    // Workers first, then the window: the screenshot has to show what the finished work brought.
    model.waitForWorkers();
    QmlHarness::settle();
    QmlHarness::screenshot(*window, "settings-developer-on-ko");
    ASSERT_TRUE(model.setLanguage("en"));
    QmlHarness::screenshot(*window, "settings-developer-on-en");
    // VARN_DEV is still set, so only the rows go, while the section and its switch remain.
    model.setShowDeveloperTools(false);
    EXPECT_FALSE(shown(*window, "monorepoRows"));
    EXPECT_TRUE(shown(*window, "showDeveloperToolsSwitch")) << "the switch itself stays";
    QmlHarness::screenshot(*window, "settings-developer-off-en");
}

TEST_F(SettingsWindowTest, AutoUpdateSectionWritesEveryListedApplication)
{
    DorvaleApp app(setup());
    AppModel& model = app.model();
    ASSERT_TRUE(model.setLanguage("en"));
    QQuickWindow* window = open(app);
    ASSERT_NE(window, nullptr);
    QObject* view = findObject(*window, "autoUpdatePolicyView");
    ASSERT_NE(view, nullptr);
    // The object behind the view. The test reads its rows and has it reload them, while the
    // interval being edited belongs to the view itself.
    QObject* policy = view->property("policy").value<QObject*>();
    ASSERT_NE(policy, nullptr);

    // No library status yet: the empty text, and the buttons still work.
    ASSERT_TRUE(QmlHarness::waitFor([&] { return shown(*window, "policyEmpty"); }));
    EXPECT_EQ(property(*window, "policyEmpty", "text").toString(), "No installed fleet app has a bundle ID.");
    EXPECT_EQ(property(*window, "policyInterval", "value").toInt(), 24);
    EXPECT_EQ(property(*window, "policyInterval", "from").toInt(), 1);
    EXPECT_EQ(property(*window, "policyInterval", "to").toInt(), 336);
    // The stepper stops at 1 and at 336 hours.
    for (const auto& [hours, down, up] : {std::tuple{1, false, true}, std::tuple{336, true, false}, std::tuple{24, true, true}}) {
        // The property is set directly to reach both ends of the range without hundreds of clicks.
        // At 1 only up is enabled, at 336 only down, at 24 both.
        view->setProperty("globalInterval", hours);
        EXPECT_EQ(property(*window, "policyIntervalDown", "enabled").toBool(), down) << hours;
        EXPECT_EQ(property(*window, "policyIntervalUp", "enabled").toBool(), up) << hours;
    }
    // The loop ended with 24, so one step up gives 25.
    click(*window, "policyIntervalUp");
    EXPECT_EQ(view->property("globalInterval").toInt(), 25);
    click(*window, "policyApplyInterval");
    QmlHarness::settle();

    // A fleet with Pendrel installed and Quill not.
    model.applyMonorepoRoot(QString::fromStdString(writeFleet()));
    ASSERT_TRUE(QmlHarness::waitFor([&] { return model.lastActionLog().startsWith(QStringLiteral("✓ monorepo root")); }, 60000));
    // The rows are drawn from the library, so it has to be there before the policy is told to
    // reload.
    ASSERT_TRUE(model.library().has_value());
    QMetaObject::invokeMethod(policy, "reload");
    // One row out of two applications: Quill is in the library but not installed, so it gets no
    // row.
    ASSERT_TRUE(QmlHarness::waitFor([&] { return policy->property("rows").toList().size() == 1; }));
    EXPECT_EQ(policy->property("rows").toList()[0].toMap()["bundleID"].toString(), "net.kelvane.pendrel");
    QmlHarness::settle();
    EXPECT_TRUE(property(*window, "policySwitch-net.kelvane.pendrel", "checked").toBool()) << "never written: on";
    QmlHarness::screenshot(*window, "settings-auto-update-en");

    // Each action writes on a worker and reads the rows again.
    auto press = [&](const char* button) {
        click(*window, QString::fromLatin1(button));
        // The worker has to be done before the files are read, and the window has to settle before
        // the switches are, as their rows are read again after the write.
        model.waitForWorkers();
        QmlHarness::settle();
    };
    press("policyDisableAll");
    for (const char* id : {"net.kelvane.pendrel", "net.kelvane.quill"}) {
        SCOPED_TRACE(id);
        const auto settings = domain(id);
        // Also protects the dereference below and the later ones in this test, which rely on both
        // files having been written by now.
        ASSERT_TRUE(settings.has_value()) << "installed or not, every listed application is written";
        EXPECT_EQ((*settings)["FXEnableAutomaticChecks"], false);
    }
    EXPECT_FALSE(property(*window, "policySwitch-net.kelvane.pendrel", "checked").toBool());

    // `hours` is what the view is given, `seconds` what has to be stored.
    struct Interval {
        int hours;
        long long seconds;
    };
    for (const Interval& interval : {Interval{12, 43200}, Interval{0, 3600}, Interval{400, 336LL * 3600}}) {
        SCOPED_TRACE(interval.hours);
        // Set past the stepper, so values outside its range reach the write, which has to bring
        // them within 1 to 336 hours: 12 gives 12 * 3600 = 43200, 0 is raised to 1 hour or 3600,
        // and 400 is cut to 336 hours or 1209600.
        view->setProperty("globalInterval", interval.hours);
        press("policyApplyInterval");
        EXPECT_EQ((*domain("net.kelvane.pendrel"))["FXUpdateCheckInterval"], interval.seconds);
        // Quill's file exists, as switching all off wrote it, but holds no interval: that action
        // reaches every application in the library, this one only those with a row.
        EXPECT_FALSE(domain("net.kelvane.quill")->contains("FXUpdateCheckInterval")) << "only listed rows get the interval";
    }

    // Looked up only now, since reading the rows again may have replaced the row's items.
    QObject* rowSwitch = findObject(*window, "policySwitch-net.kelvane.pendrel");
    ASSERT_NE(rowSwitch, nullptr);
    QMetaObject::invokeMethod(rowSwitch, "toggle");
    QMetaObject::invokeMethod(rowSwitch, "toggled");
    model.waitForWorkers();
    QmlHarness::settle();
    // Switching all off had left both applications off, so true here comes from this switch, and
    // Quill still being off shows that one row's switch writes to its own application only.
    EXPECT_EQ((*domain("net.kelvane.pendrel"))["FXEnableAutomaticChecks"], true);
    EXPECT_EQ((*domain("net.kelvane.quill"))["FXEnableAutomaticChecks"], false);
}

TEST_F(SettingsWindowTest, EveryKeyTheKitViewsLookUpHasKoreanAndEnglishText)
{
    // Finds tr("key") with one literal and the closing bracket right behind it; the first group is
    // the key. A key put together at run time, or a call with further arguments, is not found. The
    // word boundary keeps names that merely end in tr out.
    const std::set<std::string> keys = keysUsedByViews(std::regex(R"re(\btr\("([^"]+)"\))re"));
    // Known keys, two of them Korean, prove that the scan reads the views at all and copes with
    // text beyond ASCII. An empty set would otherwise pass the final check unnoticed.
    for (const char* expected : {"settings.window_title", "비밀 준비됨", "Vessra에 새 자격 만들기"}) {
        EXPECT_TRUE(keys.contains(expected)) << expected << " is not found by the scan";
    }
    expectKoreanAndEnglishTextFor(keys);
}
