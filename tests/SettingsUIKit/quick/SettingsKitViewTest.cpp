/*
 * Loads small QML snippets into a real window, drives them with mouse clicks or emitted signals,
 * and reads the outcome from properties of items found by object name. Values travel both ways in
 * these tests: the owner's property flows down into a control by binding, and the control's pick
 * flows back through a signal handler, so many checks look at both ends. Files such as bundles and
 * the autostart entry live under the fixture's temporary home. The window pointer is asserted
 * before it is shown, because all later calls dereference it.
 */
#include "KitViewSupport.h"

#include "QuickFixture.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/PropertyList.h"

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QTest>

#include <nlohmann/json.hpp>

using namespace DorvaleTest;

namespace {

class SettingsKitViewTest : public QuickFixture {
protected:
    // Puts Info.plist where a bundle keeps it and returns the folder path, ready for bundlePath.
    // The name alone decides the folder, so a second call with the same name in one test writes to
    // the same property list.
    std::string writeBundle(const std::string& name, const nlohmann::json& info)
    {
        const std::string bundle = m_home.file(name + ".app");
        PlatformKit::createDirectories(bundle + "/Contents");
        PlatformKit::writePropertyList(bundle + "/Contents/Info.plist", info);
        return bundle;
    }
    // Sends a real mouse event, so the item must already be laid out and nothing may cover its
    // centre. The assertion for a missing item leaves only this helper; the calling test records
    // the failure and runs on.
    static void click(QQuickWindow& window, const QString& objectName)
    {
        auto* item = qobject_cast<QQuickItem*>(findObject(window, objectName));
        ASSERT_NE(item, nullptr) << objectName.toStdString();
        // The event needs scene coordinates, not the item's own: an unscaled item of 40 by 20
        // placed at (12, 12) in the scene is clicked at (32, 22).
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
    }
    // A missing object counts as not shown, so a false result does not prove that the item exists
    // and is hidden. Visibility includes the parents: an item inside a hidden parent is not shown
    // either.
    static bool shown(QQuickWindow& window, const QString& objectName)
    {
        auto* item = qobject_cast<QQuickItem*>(findObject(window, objectName));
        return item != nullptr && item->isVisible();
    }
};

}  // namespace

TEST_F(SettingsKitViewTest, AboutSectionReadsTheBundleAndShowsTheIdentifierByItsRules)
{
    struct Case {
        const char* name;
        nlohmann::json info;
        bool showBundleID;
        const char* appName;
        const char* version;
        const char* idLine;  // empty: no second line
    };
    // In the last row the display name 7 and the version 27 are numbers, not text, so the section
    // falls back to "App" and "v0 (0)". The last two rows ask for the identifier and still expect
    // no line, since it is empty or absent.
    const Case cases[] = {
        {"full",
         {{"CFBundleDisplayName", "Dorvale"}, {"CFBundleName", "Short"}, {"CFBundleShortVersionString", "1.4.0"},
          {"CFBundleVersion", "27"}, {"CFBundleIdentifier", "net.kelvane.dorvale"}},
         true, "Dorvale", "v1.4.0 (27)", "net.kelvane.dorvale"},
        {"identifier not asked for",
         {{"CFBundleName", "Short"}, {"CFBundleShortVersionString", "1.4.0"}, {"CFBundleVersion", "27"},
          {"CFBundleIdentifier", "net.kelvane.dorvale"}},
         false, "Short", "v1.4.0 (27)", ""},
        {"empty identifier", {{"CFBundleName", "Short"}, {"CFBundleIdentifier", ""}}, true, "Short", "v0 (0)", ""},
        {"no identifier", {{"CFBundleDisplayName", 7}, {"CFBundleVersion", 27}}, true, "App", "v0 (0)", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The pointer difference is the row's index, which gives the bundles About0 to About3 and
        // keeps one row's property list away from the next.
        const std::string bundle = writeBundle(std::string("About") + std::to_string(&c - cases), c.info);
        QmlHarness harness;
        // Both values go into one arg call, which fills %1 and %2 in a single pass, so a percent
        // sign in the bundle path cannot be taken for the second marker.
        QQuickWindow* window = loadKitView(harness, QStringLiteral(R"(
    AboutSection { x: 16; y: 16; width: 360; bundlePath: "%1"; showBundleID: %2 })")
                                                        .arg(QString::fromStdString(bundle), c.showBundleID ? "true" : "false"),
                                           {}, 400, 90);
        ASSERT_NE(window, nullptr);
        QmlHarness::show(*window);
        EXPECT_EQ(property(*window, "aboutAppName", "text").toString(), QString::fromUtf8(c.appName));
        EXPECT_EQ(property(*window, "aboutVersion", "text").toString(), QString::fromUtf8(c.version));
        EXPECT_TRUE(property(*window, "aboutVersion", "selectByMouse").toBool());
        // An empty expected text means the line must not be visible. The text itself is compared
        // only when a line is expected, and so the screenshot is taken for the "full" row alone.
        EXPECT_EQ(shown(*window, "aboutBundleID"), *c.idLine != '\0');
        if (*c.idLine != '\0') {
            EXPECT_EQ(property(*window, "aboutBundleID", "text").toString(), QString::fromUtf8(c.idLine));
            QmlHarness::screenshot(*window, "about-section");
        }
    }
}

TEST_F(SettingsKitViewTest, CoverageNoticeIsKoreanThenEnglishAfterThePickerSwitches)
{
    KitLocalization localization(m_home.path());
    // Korean is set before the window loads, so the first state read from the picker is already
    // the Korean row.
    ASSERT_TRUE(localization.loc.setLanguage("ko"));
    QmlHarness harness;
    // The snippet declares loc so that the object passed below has a property to land in. The form
    // never owns the language: it reads it from loc, and a pick goes back to loc through
    // onLanguagePicked.
    QQuickWindow* window = loadKitView(harness, R"(
    property var loc: null
    StandardSettingsForm {
        anchors.fill: parent
        anchors.margins: 12
        languageTitle: "언어 / Language"
        language: root.loc.language
        translationCoverage: 110
        onLanguagePicked: language => root.loc.setLanguage(language)
    })",
                                       {{QStringLiteral("loc"), QVariant::fromValue<QObject*>(&localization.loc)}}, 520, 200);
    ASSERT_NE(window, nullptr);
    QmlHarness::show(*window);

    // Always the same three rows, whatever the interface language.
    const QVariantList options = property(*window, "languagePicker", "model").toList();
    ASSERT_EQ(options.size(), 3);
    EXPECT_EQ(options[0].toMap()["label"].toString(), "System");
    EXPECT_EQ(options[1].toMap()["label"].toString(), QStringLiteral("한국어"));
    EXPECT_EQ(options[2].toMap()["label"].toString(), "English");
    // Row 1 is Korean; System is 0 and English is 2.
    EXPECT_EQ(property(*window, "languagePicker", "currentIndex").toInt(), 1);

    ASSERT_TRUE(shown(*window, "translation-coverage-notice"));
    EXPECT_EQ(property(*window, "translationCoverageNoticeText", "text").toString(), koreanCoverageNotice);
    expectHangulInNotoCjk(*window, "translationCoverageNoticeText");
    QmlHarness::screenshot(*window, "language-section-ko");

    // Picking row 2 sends "en" to loc. The stored language, the row and the notice are then
    // checked together, because a form that updated only itself would still show the right row.
    emitIndexSignal(findObject(*window, "languagePicker"), "activated", 2);
    EXPECT_EQ(localization.loc.language(), "en");
    EXPECT_EQ(property(*window, "languagePicker", "currentIndex").toInt(), 2);
    EXPECT_EQ(property(*window, "translationCoverageNoticeText", "text").toString(), englishCoverageNotice);
    QmlHarness::screenshot(*window, "language-section-en");

    // System follows the first preferred language.
    emitIndexSignal(findObject(*window, "languagePicker"), "activated", 0);
    EXPECT_EQ(localization.loc.language(), "system");
    auto* info = findObject(*window, "languageSection");
    ASSERT_NE(info, nullptr);
    // The selection stays on System for both passes; only the preferred language changes, and the
    // notice has to follow it without another pick.
    for (const auto& [preferred, notice] : {std::pair{"ko-KR", koreanCoverageNotice}, std::pair{"en-US", englishCoverageNotice}}) {
        QObject* section = nullptr;
        for (QObject* child : info->children()) {
            // The match uses contains because a class name from the meta-object can carry a
            // namespace in front. If several children match, the last one is used.
            if (QByteArray(child->metaObject()->className()).contains("LanguageSectionInfo")) {
                section = child;
            }
        }
        ASSERT_NE(section, nullptr);
        // Setting the list here keeps the result independent of the languages configured on the
        // machine that runs the test.
        section->setProperty("preferredLanguages", QStringList{QString::fromLatin1(preferred)});
        EXPECT_EQ(property(*window, "translationCoverageNoticeText", "text").toString(), notice) << preferred;
    }
}

TEST_F(SettingsKitViewTest, NoCoverageOrAZeroCountShowsNoNotice)
{
    // A coverage of -1 means there is no figure, while 0 is a real count with nothing left to
    // report. Both hide the notice but leave the picker with its three rows.
    for (const int coverage : {-1, 0}) {
        SCOPED_TRACE(coverage);
        QmlHarness harness;
        QQuickWindow* window = loadKitView(harness, QStringLiteral(R"(
    LanguageSettingsSection { width: 300; title: "Language"; selection: "ko"; coverage: %1 })").arg(coverage));
        ASSERT_NE(window, nullptr);
        QmlHarness::show(*window);
        EXPECT_FALSE(shown(*window, "translation-coverage-notice"));
        EXPECT_EQ(property(*window, "languagePicker", "count").toInt(), 3);
    }
}

TEST_F(SettingsKitViewTest, FormSectionsComeInOrderAndTheFooterSlotIsShownOnce)
{
    struct Case {
        const char* name;
        const char* body;   // inside the host (or alone)
        int formsShowingFooter;
        bool consumed;
        bool fallback;
    };
    // The fixed height of 120 lets two of these forms stand in the 360 high window. The form has
    // About and a launch title but no language title.
    const QString form = QStringLiteral(R"(StandardSettingsForm { Layout.fillWidth: true; Layout.preferredHeight: 120; showAbout: true; launchAtLoginTitle: "Launch"; Label { objectName: "appOwn"; text: "own section" } })");
    // Each %1 in a body is replaced by the form's text, so the second row holds two forms under
    // one host, and both are expected to show the footer. The last row has no marker and therefore
    // no form, which leaves the footer to the host's fallback.
    const Case cases[] = {
        {"one form", "%1", 1, true, false},
        {"two forms", "%1\n%1", 2, true, false},
        {"no form (the fallback form)", R"(Label { text: "content without a form" })", 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QmlHarness harness;
        // The inner replace expands the body first, and arg then places the finished body inside
        // the host.
        QQuickWindow* window = loadKitView(harness, QStringLiteral(R"(
    SettingsFooterHost {
        objectName: "host"
        anchors.fill: parent
        footer: Component { Label { objectName: "footerProbe"; text: "Footer section" } }
        %1
    })").arg(QString::fromUtf8(c.body).replace(QStringLiteral("%1"), form)),
                                           {}, 480, 360);
        ASSERT_NE(window, nullptr);
        // Before the first turn of the event loop the fallback is not drawn.
        EXPECT_FALSE(property(*window, "host", "showsFallback").toBool());
        QmlHarness::show(*window);
        // The host settles on its fallback only after the event loop has turned, so the counts
        // below would be too early without this.
        QmlHarness::settle();
        // The fallback draws its own copy of the footer, which adds one to the count: two forms
        // give 2, and no form gives 0 + 1 = 1.
        EXPECT_EQ(countObjects(*window, "footerProbe"), c.formsShowingFooter + (c.fallback ? 1 : 0));
        EXPECT_EQ(property(*window, "host", "consumed").toBool(), c.consumed);
        EXPECT_EQ(shown(*window, "settingsFooterFallback"), c.fallback);
        QmlHarness::screenshot(*window, std::string("settings-footer-") + std::to_string(c.formsShowingFooter) + "-forms");
    }

    // A form with no host shows no footer; without About and language its own content
    // comes right after the launch switch.
    QmlHarness harness;
    QQuickWindow* window = loadKitView(harness, R"(
    StandardSettingsForm {
        objectName: "lonely"
        anchors.fill: parent
        languageTitle: "Language"
        launchAtLoginTitle: "Launch"
        Label { objectName: "appOwn"; text: "own section" }
    })");
    ASSERT_NE(window, nullptr);
    QmlHarness::show(*window);
    EXPECT_EQ(property(*window, "lonely", "sections").toStringList(), (QStringList{"launchAtLogin", "appContent"}));
    EXPECT_FALSE(shown(*window, "aboutGroup"));
    // A visible languageGroup does not mean there is a picker: with only the launch title usable,
    // the group shows while languageSection does not.
    EXPECT_TRUE(shown(*window, "languageGroup"));
    EXPECT_FALSE(shown(*window, "languageSection")) << "a title without a binding drops the picker";
    EXPECT_TRUE(shown(*window, "launchAtLoginSwitch"));
    EXPECT_FALSE(shown(*window, "settingsFooter"));
    EXPECT_TRUE(shown(*window, "appOwn"));
}

TEST_F(SettingsKitViewTest, AFormTakenAwayGivesTheFooterBackToItsHost)
{
    QmlHarness harness;
    // The button sits beside the Loader and not in it, so it can still be clicked while the form
    // is gone. Setting active to false destroys the form, which is a stronger case than hiding it.
    QQuickWindow* window = loadKitView(harness, R"(
    property bool formShown: true
    SettingsFooterHost {
        objectName: "host"
        anchors.fill: parent
        footer: Component { Label { objectName: "footerProbe"; text: "Footer section" } }
        Button { objectName: "toggleForm"; text: "Form"; onClicked: root.formShown = !root.formShown }
        Loader {
            active: root.formShown
            Layout.fillWidth: true
            Layout.preferredHeight: 120
            sourceComponent: StandardSettingsForm { launchAtLoginTitle: "Launch"; Label { text: "own section" } }
        }
    })",
                                       {}, 480, 360);
    ASSERT_NE(window, nullptr);
    QmlHarness::show(*window);
    QmlHarness::settle();
    // Taken, given back, taken again: the fallback shows exactly while no form holds it.
    for (const bool formShown : {true, false, true, false}) {
        SCOPED_TRACE(formShown ? "a form shows the footer" : "the form is gone");
        // Stops the test if a click did not toggle exactly once, since the checks below would then
        // be compared with the wrong state.
        ASSERT_EQ(window->property("formShown").toBool(), formShown);
        EXPECT_EQ(property(*window, "host", "consumed").toBool(), formShown);
        EXPECT_EQ(shown(*window, "settingsFooterFallback"), !formShown);
        EXPECT_EQ(shown(*window, "settingsFooter"), formShown);
        click(*window, "toggleForm");
        // A Loader removes its old item through the event loop, so the host can be read reliably
        // only after it has run.
        QmlHarness::settle();
    }
}

TEST_F(SettingsKitViewTest, LaunchAtLoginSwitchWritesTheAutostartEntry)
{
    // The path lies in the temporary home, and the test watches this file to see what the switch
    // did.
    const std::string entry = m_home.file(".config/autostart/net.kelvane.dorvale.desktop");
    QmlHarness harness;
    QQuickWindow* window = loadKitView(harness, R"(
    LaunchAtLoginToggle { x: 12; y: 12; title: "로그인 시 열기" })", {}, 300, 70);
    ASSERT_NE(window, nullptr);
    QmlHarness::show(*window);
    EXPECT_FALSE(property(*window, "launchAtLoginSwitch", "checked").toBool());
    EXPECT_FALSE(PlatformKit::fileExists(entry));

    click(*window, "launchAtLoginSwitch");
    // The entry is polled for, because the file need not be there at the moment the click returns.
    EXPECT_TRUE(QmlHarness::waitFor([&] { return PlatformKit::fileExists(entry); }));
    EXPECT_TRUE(property(*window, "launchAtLoginSwitch", "checked").toBool());
    QmlHarness::screenshot(*window, "launch-at-login-on");

    click(*window, "launchAtLoginSwitch");
    // Switching off removes the file altogether; it does not stay behind with a disabled mark.
    EXPECT_TRUE(QmlHarness::waitFor([&] { return !PlatformKit::fileExists(entry); }));
    EXPECT_FALSE(property(*window, "launchAtLoginSwitch", "checked").toBool());
}

TEST_F(SettingsKitViewTest, TenantSwitcherWritesTheEmptyTextForItsDefault)
{
    QmlHarness harness;
    // The third tenant's name looks like rich text, to show that it is carried as plain
    // characters. The owner holds the choice in chosen, and onSelectionChanged writes each pick
    // back to it.
    QQuickWindow* window = loadKitView(harness, R"(
    property string chosen: "team-b"
    property var tenants: ["team-a", "team-b", "<b>team-c</b>"]
    ColumnLayout {
        width: parent.width
        TenantSwitcherView {
            id: switcher
            Layout.fillWidth: true
            label: "Tenant"
            defaultTitle: "개인 · 기본"
            tenants: root.tenants
            selection: root.chosen
            onSelectionChanged: root.chosen = selection
        }
    })",
                                       {}, 320, 90);
    ASSERT_NE(window, nullptr);
    QmlHarness::show(*window);
    QObject* picker = findObject(*window, "tenantPicker");
    ASSERT_NE(picker, nullptr);
    // Three tenants and the default entry in front make four rows.
    EXPECT_EQ(picker->property("count").toInt(), 4);
    EXPECT_EQ(picker->property("displayText").toString(), "team-b");
    EXPECT_EQ(accessibleName(*window, "tenantPicker"), "Tenant");

    // Row 0 is the default entry: the owner receives empty text, while the picker displays the
    // default title.
    emitIndexSignal(picker, "activated", 0);
    EXPECT_EQ(window->property("chosen").toString(), QString());
    EXPECT_EQ(picker->property("displayText").toString(), QStringLiteral("개인 · 기본"));
    QmlHarness::screenshot(*window, "tenant-switcher-default");

    // The default entry shifts the tenants by one, so row 3 is the third tenant.
    emitIndexSignal(picker, "activated", 3);
    EXPECT_EQ(window->property("chosen").toString(), "<b>team-c</b>") << "the name exactly";
    EXPECT_EQ(picker->property("displayText").toString(), "<b>team-c</b>");

    // The owner still holds "<b>team-c</b>" when the list is emptied, yet no row is kept for it.
    window->setProperty("tenants", QStringList());
    EXPECT_EQ(picker->property("count").toInt(), 1) << "only the default entry";
}

TEST_F(SettingsKitViewTest, TenantSwitcherStaysBoundToItsOwnerAfterEachPick)
{
    QmlHarness harness;
    QQuickWindow* window = loadKitView(harness, R"(
    property string chosen: "team-b"
    ColumnLayout {
        width: parent.width
        TenantSwitcherView {
            Layout.fillWidth: true
            label: "Tenant"
            defaultTitle: "개인 · 기본"
            tenants: ["team-a", "team-b", "team-c"]
            selection: root.chosen
            onSelectionChanged: root.chosen = selection
        }
        Button { objectName: "ownerPicksTeamA"; text: "team-a"; onClicked: root.chosen = "team-a" }
    })",
                                       {}, 320, 240);
    ASSERT_NE(window, nullptr);
    QmlHarness::show(*window);
    QObject* picker = findObject(*window, "tenantPicker");
    ASSERT_NE(picker, nullptr);
    // Picks a row the way a user does: opens the list, waits until the row is visible, lets it
    // settle so that its position is final, clicks it and waits until the list has closed. The
    // closing matters because the next click goes to the owner's button, which an open list could
    // intercept. A failed assertion leaves only this lambda, not the test.
    const auto pick = [&](int index) {
        click(*window, "tenantPicker");
        const QString entry = QStringLiteral("tenantEntry-%1").arg(index);
        ASSERT_TRUE(QmlHarness::waitFor([&] { return shown(*window, entry); })) << "the list never opened";
        QmlHarness::settle();
        click(*window, entry);
        ASSERT_TRUE(QmlHarness::waitFor([&] { return !shown(*window, entry); })) << "the list stayed open";
    };

    // Each pick reaches the owner, and the owner's own change after it still reaches
    // the switcher (the pick does not cut the owner's binding).
    struct Step {
        int entry;
        const char* written;
        const char* shown;
    };
    // Every round ends with the owner on "team-b", so the last step picks the row that is already
    // chosen and must leave both sides as they are.
    for (const Step step : {Step{3, "team-c", "team-c"}, Step{0, "", "개인 · 기본"}, Step{2, "team-b", "team-b"}}) {
        SCOPED_TRACE(step.written);
        pick(step.entry);
        EXPECT_EQ(window->property("chosen").toString(), QString::fromUtf8(step.written));
        EXPECT_EQ(picker->property("displayText").toString(), QString::fromUtf8(step.shown));

        // The owner changes its value from QML here and from C++ further down. If the pick had
        // replaced the binding on selection, the switcher would keep showing the picked tenant in
        // both cases.
        click(*window, "ownerPicksTeamA");
        QmlHarness::settle();
        EXPECT_EQ(window->property("chosen").toString(), "team-a");
        EXPECT_EQ(picker->property("displayText").toString(), "team-a") << "the owner's change did not reach it";
        window->setProperty("chosen", "team-b");
        EXPECT_EQ(picker->property("displayText").toString(), "team-b");
    }
}
