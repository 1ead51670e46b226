// What a screen reader hears of the hub and the Settings window, in English and Korean:
// the interval buttons by names in words, the status bar telling each line it shows
// once after each action that writes one, a line shown again told again, the language
// list moved through by arrow keys, and the card menu and the sheet opened by keys heard
// by the title they show.

#include "AccessibleTree.h"
#include "HeardEvents.h"
#include "HubFixture.h"
#include "KitViewSupport.h"
#include "OpenChooser.h"
#include "WindowInputFixture.h"

#include "QmlHarness.h"

#include "VarnCoreKit/AppPaths.h"

#include <QQuickItem>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace Dorvale;
using namespace DorvaleTest;

namespace {

class HeardNamesTest : public WindowInputFixture {
protected:
    HeardNamesTest() { QAccessible::setActive(true); }

    static QQuickItem* item(QQuickWindow& window, const char* name) { return HubFixture::item(window, name); }
    static QString heardName(QQuickWindow& window, QQuickItem* item)
    {
        QAccessibleInterface* heard = heardInTree(window, item);
        return heard != nullptr ? heard->text(QAccessible::Name) : QStringLiteral("<not in the tree>");
    }
};

}  // namespace

TEST_F(HeardNamesTest, TheIntervalButtonsAreHeardInWords)
{
    QStringList names;
    for (const char* language : {"en", "ko"}) {
        SCOPED_TRACE(language);
        DorvaleApp app(setup());
        ASSERT_TRUE(app.model().setLanguage(language));
        app.model().openSettings();
        QQuickWindow* window = app.settingsWindow();
        ASSERT_NE(window, nullptr);
        QmlHarness::show(*window);
        for (const char* button : {"policyIntervalDown", "policyIntervalUp"}) {
            SCOPED_TRACE(button);
            auto* shown = qobject_cast<QQuickItem*>(findObject(*window, button));
            ASSERT_NE(shown, nullptr);
            const QString name = heardName(*window, shown);
            EXPECT_GE(name.size(), 4) << name.toStdString();
            EXPECT_FALSE(name.contains(u'+') || name.contains(u'−')) << name.toStdString();
            names << name;
        }
    }
    // Each button its own words, in each language.
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), 4) << names.join(" | ").toStdString();
}

TEST_F(HeardNamesTest, TheStatusLineIsToldOnceForEachLineShownAndAgainWhenRepeated)
{
    serveInstallable(2);
    DorvaleApp app(setup());
    AppModel& model = app.model();
    QQuickWindow* window = openSignedInHub(app, 720, 480, "en");
    ASSERT_NE(window, nullptr);
    QQuickItem* strip = item(*window, "statusLine");
    ASSERT_NE(strip, nullptr);

    serveInstallable(3);
    for (const char* refresh : {"a new line", "the same line again"}) {
        SCOPED_TRACE(refresh);
        const HeardEvents told;
        clickOn(*window, item(*window, "refreshButton"));
        settleHub(model);
        const QString line = model.lastActionLog();
        ASSERT_EQ(line, "✓ store products=3");
        // The status bar tells the line it shows once, also when it reads as before, and
        // nothing else in the window tells it beside it.
        EXPECT_EQ(told.namesAnnounced(strip), QStringList{line});
        QStringList toldBy;
        for (const HeardEvents::Event& event : told.events(QAccessible::NameChanged)) {
            if (event.name == line) {
                toldBy << event.object->objectName();
            }
        }
        EXPECT_EQ(toldBy.join(", ").toStdString(), "statusLine");
    }
}

// A reader that asked for the lines before and then asks no more: once one line has gone
// unasked, the lines after it are told as they are shown, not each held for the reader.
TEST_F(HeardNamesTest, LinesAreNotHeldForAReaderThatNoLongerAsks)
{
    serveInstallable(2);
    DorvaleApp app(setup());
    AppModel& model = app.model();
    QQuickWindow* window = openSignedInHub(app, 720, 480, "en");
    ASSERT_NE(window, nullptr);
    QQuickItem* strip = item(*window, "statusLine");
    ASSERT_NE(strip, nullptr);
    QQuickItem* refresh = item(*window, "refreshButton");
    {
        const HeardEvents asking;
        clickOn(*window, refresh);
        settleHub(model);
        ASSERT_TRUE(QmlHarness::waitFor([&] { return asking.namesAnnounced(strip).size() == 1; }));
    }
    const HeardEvents notAsking(HeardEvents::Asking::nothing);
    // The first line goes unasked; the next is told at the latest when the wait for the
    // reader runs out.
    for (int told = 1; told <= 2; ++told) {
        clickOn(*window, refresh);
        settleHub(model);
        ASSERT_TRUE(QmlHarness::waitFor([&] { return notAsking.namesAnnounced(strip).size() == told; }));
    }
    // From then on nothing waits for it.
    clickOn(*window, refresh);
    settleHub(model);
    QmlHarness::settle();
    EXPECT_EQ(notAsking.namesAnnounced(strip).size(), 3);
}

// Two results shown in quick succession while a reader listens whose name is also asked
// as each event is sent (the desktop's bridge sends it along): the second result waits
// for the reader's own read of the first, so each event is read as its own line, once.
TEST_F(HeardNamesTest, OnlyTheReadOfALinesOwnEventLetsTheNextLineBeTold)
{
    serveInstallable(2);
    DorvaleApp app(setup());
    QQuickWindow* window = openSignedInHub(app, 720, 480, "en");
    ASSERT_NE(window, nullptr);
    QQuickItem* strip = item(*window, "statusLine");
    ASSERT_NE(strip, nullptr);
    const HeardEvents told(HeardEvents::Asking::namesAlsoWhileSent);
    const auto show = [&](const QString& line) {
        ASSERT_TRUE(QMetaObject::invokeMethod(strip, "lineShown", Q_ARG(QString, line), Q_ARG(bool, false)));
    };
    // The reader has read a line before: the strip waits for it.
    show("✓ store products=2");
    ASSERT_TRUE(QmlHarness::waitFor([&] { return told.namesAnnounced(strip) == QStringList{"✓ store products=2"}; }));

    show("✗ install product 1: the bundle is damaged");
    show("✓ update product 2");
    ASSERT_TRUE(QmlHarness::waitFor([&] { return told.namesAnnounced(strip).size() == 3; }));
    QmlHarness::settle();
    EXPECT_EQ(told.namesAnnounced(strip).join(" | ").toStdString(),
              "✓ store products=2 | ✗ install product 1: the bundle is damaged | ✓ update product 2");
}

// Every action that writes a status line, by real clicks and keys, from a sign-in to a
// sign-out: the strip tells each new line once, the result last, with no step between
// them; a line written again is told once more; nothing else in the window tells the
// same line.
TEST_F(HeardNamesTest, EachActionTellsEachNewStatusLineOnce)
{
    serveInstallable(1);
    DorvaleApp app(setup());
    AppModel& model = app.model();
    QQuickWindow* window = openHub(app, 1200, 800, "en");
    ASSERT_NE(window, nullptr);
    window->setProperty("showConsumerReadyOnly", false);
    QQuickItem* strip = item(*window, "statusLine");
    ASSERT_NE(strip, nullptr);
    const auto onRow = [&](const char* button) {
        QQuickItem* shown = part(*window, "row-1", button);
        ASSERT_NE(shown, nullptr) << button;
        clickOn(*window, shown);
    };
    const auto show = [&](const char* section) {
        clickOn(*window, item(*window, section));
        settleHub(model);
    };

    const auto nothing = [] {};
    struct Step {
        const char* name;
        std::function<void()> reach;  ///< where the action is, before the listening starts
        std::function<void()> act;
        QStringList lines;
    };
    const Step steps[] = {
        {"sign-in", [&] { show("sidebar-account"); }, [&] { signInByKeys(*window); },
         {"Signing in…", "✓ store products=1"}},
        {"refresh", nothing, [&] { clickOn(*window, item(*window, "refreshButton")); }, {"✓ store products=1"}},
        {"refresh again", nothing, [&] { clickOn(*window, item(*window, "refreshButton")); }, {"✓ store products=1"}},
        {"install",
         [&] {
             show("sidebar-apps");
             clickOn(*window, item(*window, "viewModeList"));
         },
         [&] { onRow("row-install"); }, {"Installing Product 1…", "✓ install product 1"}},
        {"open", nothing, [&] { onRow("row-open"); }, {"Opening Product 1…", "✓ open product 1"}},
        {"open again", nothing, [&] { onRow("row-open"); }, {"Opening Product 1…", "✓ open product 1"}},
        {"update",
         [&] {
             serveCatalogue({SoftwareStoreFixture::item(1, "Product 1", serveBundle(1, "v2"))});
             clickOn(*window, item(*window, "refreshButton"));
             settleHub(model);
         },
         [&] { onRow("row-update"); }, {"Updating Product 1…", "✓ update product 1"}},
        {"delete", nothing,
         [&] {
             onRow("row-delete");
             ASSERT_TRUE(QmlHarness::waitFor([&] { return HubFixture::shows(*window, "deleteAppConfirm"); }));
             clickOn(*window, item(*window, "deleteAppConfirm"));
         },
         {"Removing Product 1…", "✓ uninstall product 1"}},
        {"sign-out", [&] { show("sidebar-account"); }, [&] { clickOn(*window, item(*window, "accountSignOut")); },
         {"Signing out…", "✓ signed out"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.reach();
        settleHub(model);
        const HeardEvents told;
        step.act();
        settleHub(model);
        ASSERT_FALSE(HasFatalFailure());
        // The result is told at once, or once the reader has asked for the line before.
        EXPECT_TRUE(QmlHarness::waitFor([&] { return told.namesAnnounced(strip).contains(step.lines.last()); }));
        // The busy line only if it was still shown after a settle: one over sooner
        // would be read as the result.
        const QStringList heard = told.namesAnnounced(strip);
        EXPECT_TRUE(heard == step.lines || heard == QStringList{step.lines.last()}) << heard.join(" | ").toStdString();
        EXPECT_EQ(model.lastActionLog(), step.lines.last());
        for (const HeardEvents::Event& event : told.events(QAccessible::NameChanged)) {
            EXPECT_TRUE(event.object == strip || !step.lines.contains(event.name))
                << event.name.toStdString() << " told by " << event.object->objectName().toStdString();
        }
    }
}

// A support folder another user owns: the strip says why in one line, in the window's
// language, told once, however many panes are shown by clicks and keys afterwards; no
// other wording of the refusal is told anywhere in the window.
TEST_F(HeardNamesTest, ARefusedSupportFolderIsToldOnceInOneLineInTheWindowsLanguage)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a folder to another user";
    }
    const std::string support = m_home.file("Library/Application Support/Varn");
    std::filesystem::create_directories(support);
    ASSERT_EQ(::chown(support.c_str(), 4242, 4242), 0);
    struct Case {
        const char* language;
        QString line;
    };
    const Case cases[] = {
        {"en", QString::fromStdString("✗ Refusing " + support + ": another user owns it")},
        {"ko", QString::fromStdString("✗ " + support + " 폴더를 거부합니다: 다른 사용자가 소유하고 있습니다")},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.language);
        {
            // The language chosen beforehand, as a person's earlier session left it.
            DorvaleApp before(setup());
            ASSERT_TRUE(before.model().setLanguage(test.language));
        }
        DorvaleApp app(setup());
        AppModel& model = app.model();
        EXPECT_EQ(model.lastActionLog(), test.line) << "said as the model starts";
        QSignalSpy changed(&model, &AppModel::statusLineChanged);
        QSignalSpy repeated(&model, &AppModel::statusLineRepeated);
        const HeardEvents told;
        QQuickWindow* window = openHub(app, 720, 480, test.language);
        ASSERT_NE(window, nullptr);
        QQuickItem* strip = item(*window, "statusLine");
        ASSERT_NE(strip, nullptr);
        for (const char* section : {"sidebar-account", "sidebar-updates", "sidebar-apps"}) {
            SCOPED_TRACE(section);
            clickOn(*window, item(*window, section));
            settleHub(model);
            EXPECT_EQ(model.lastActionLog(), test.line);
        }
        // And by keys: down the sidebar from the selected section, then back up.
        item(*window, "sidebar-apps")->forceActiveFocus(Qt::TabFocusReason);
        for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Up}) {
            press(*window, key);
            settleHub(model);
        }
        EXPECT_EQ(model.lastActionLog(), test.line);
        EXPECT_EQ(model.statusLine(), test.line);
        EXPECT_EQ(changed.count() + repeated.count(), 0) << "told again";
        for (const HeardEvents::Event& event : told.events(QAccessible::NameChanged)) {
            const bool line = event.name.startsWith(QStringLiteral("✗")) && event.name.contains(QString::fromStdString(support));
            EXPECT_TRUE(!line || (event.object == strip && event.name == test.line))
                << event.name.toStdString() << " told by " << event.object->objectName().toStdString();
            EXPECT_TRUE(test.language == std::string("en") || !event.name.contains(QStringLiteral("Refusing")))
                << event.name.toStdString() << " told by " << event.object->objectName().toStdString();
        }
        // Told as the window appeared, to a reader listening since before.
        EXPECT_EQ(told.namesAnnounced(strip).count(test.line), 1);
    }
}

// A registered install folder of ours that others can write to: as the tool, the window
// counts nothing in it as installed and says why at start, in the window's language, and
// shows it anew or again neither on pane changes nor on loads made by clicks; Install is
// offered, and answers with the refusal in the window's language, told by the strip.
TEST_F(HeardNamesTest, ARefusedInstallFolderIsToldOnceAndItsInstallInTheWindowsLanguage)
{
    serveInstallable(1);
    {
        AppModel before(setup());
        signInHub(before);
        (void)before.service().software().ensureDefaultFolder();
    }
    const std::string folder = VarnCoreKit::AppPaths::defaultInstallDir();
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    struct Case {
        const char* language;
        QString listed;   ///< the line of every list load
        QString refused;  ///< Install's line
    };
    const Case cases[] = {
        {"en",
         QString::fromStdString("✗ Refusing " + folder + ": others can write to it (chmod o-w " + folder
                                + "); nothing in it counts as installed"),
         QString::fromStdString("✗ Refusing " + folder + ": others can write to it (chmod o-w " + folder + ")")},
        {"ko",
         QString::fromStdString("✗ " + folder + " 폴더를 거부합니다: 다른 사용자도 쓸 수 있습니다 (chmod o-w " + folder
                                + "); 그 안의 것은 설치된 것으로 치지 않습니다"),
         QString::fromStdString("✗ " + folder + " 폴더를 거부합니다: 다른 사용자도 쓸 수 있습니다 (chmod o-w " + folder
                                + ")")},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.language);
        DorvaleApp app(setup());
        AppModel& model = app.model();
        QSignalSpy shown(&model, &AppModel::statusLineChanged);
        QQuickWindow* window = openSignedInHub(app, 720, 480, test.language);
        ASSERT_NE(window, nullptr);
        QQuickItem* strip = item(*window, "statusLine");
        ASSERT_NE(strip, nullptr);
        EXPECT_EQ(model.statusLine(), test.listed) << "said at start";
        EXPECT_EQ(shown.count(), 1);

        // The strip tells what the model shows anew or again: neither happens here.
        QSignalSpy changed(&model, &AppModel::statusLineChanged);
        QSignalSpy repeated(&model, &AppModel::statusLineRepeated);
        for (const char* control : {"sidebar-account", "sidebar-updates", "sidebar-apps", "refreshButton", "refreshButton"}) {
            SCOPED_TRACE(control);
            clickOn(*window, item(*window, control));
            settleHub(model);
            EXPECT_EQ(model.lastActionLog(), test.listed);
        }
        EXPECT_EQ(changed.count() + repeated.count(), 0) << "told again";

        clickOn(*window, item(*window, "viewModeList"));
        QQuickItem* install = part(*window, "row-1", "row-install");
        ASSERT_NE(install, nullptr) << "Install is offered";
        const HeardEvents told;
        clickOn(*window, install);
        settleHub(model);
        EXPECT_EQ(model.lastActionLog(), test.refused);
        EXPECT_TRUE(QmlHarness::waitFor([&] { return told.namesAnnounced(strip).contains(test.refused); }));
    }
}

// The arrow keys move through the open language list while the keyboard stays with the
// chooser: each entry reached is told as the focus and is heard selected, by its name.
TEST_F(HeardNamesTest, MovingThroughTheOpenLanguageListIsTold)
{
    struct Case {
        const char* language;
        std::vector<Qt::Key> keys;
    };
    for (const Case& test : {Case{"en", {Qt::Key_Up, Qt::Key_Up}}, Case{"ko", {Qt::Key_Down, Qt::Key_Up, Qt::Key_Up}}}) {
        SCOPED_TRACE(test.language);
        DorvaleApp app(setup());
        ASSERT_TRUE(app.model().setLanguage(test.language));
        app.model().openSettings();
        QQuickWindow* window = app.settingsWindow();
        ASSERT_NE(window, nullptr);
        QmlHarness::show(*window);
        auto* picker = qobject_cast<QQuickItem*>(findObject(*window, "languagePicker"));
        ASSERT_NE(picker, nullptr);
        picker->forceActiveFocus(Qt::TabFocusReason);
        HeardEvents told;
        ASSERT_TRUE(openByKeys(*window, *picker));
        told.clear();
        QStringList heardNames;
        for (const Qt::Key key : test.keys) {
            const int before = picker->property("highlightedIndex").toInt();
            QTest::keyClick(window, key);
            QmlHarness::settle();
            ASSERT_NE(picker->property("highlightedIndex").toInt(), before);
            EXPECT_TRUE(toldAsReached(*window, *picker, told));
            // Heard by the language it shows.
            QQuickItem* reached = reachedEntry(*picker);
            ASSERT_NE(reached, nullptr);
            heardNames << reached->property("text").toString();
            EXPECT_EQ(told.events(QAccessible::Focus).last().name, heardNames.last());
        }
        // Each move told once.
        EXPECT_EQ(static_cast<std::size_t>(told.events(QAccessible::Focus).size()), test.keys.size())
            << heardNames.join(" | ").toStdString();
        EXPECT_TRUE(picker->hasActiveFocus()) << "the keyboard stays with the chooser";
        QTest::keyClick(window, Qt::Key_Escape);
        QmlHarness::settle();
    }
}

TEST_F(HeardNamesTest, TheCardMenuAndTheSheetAreHeardByTheTitleTheyShow)
{
    serveInstallable(2);
    for (const char* language : {"en", "ko"}) {
        SCOPED_TRACE(language);
        DorvaleApp app(setup());
        // Large enough for the sheet inside the hub.
        QQuickWindow* window = openSignedInHub(app, 1280, 800, language);
        ASSERT_NE(window, nullptr);
        // Popups are in the tree only while a screen reader listens.
        const HeardEvents listening;
        QQuickItem* card = item(*window, "card-1");
        ASSERT_NE(card, nullptr);
        const QString title = heardName(*window, card);
        ASSERT_FALSE(title.isEmpty());
        // What is heard in the window with that role, drawn.
        const auto heardAs = [&](QAccessible::Role role) {
            QStringList names;
            for (QAccessibleInterface* face : accessibleTree(*window)) {
                if (face->role() == role && !face->state().invisible) {
                    names << face->text(QAccessible::Name);
                }
            }
            return names;
        };

        card->forceActiveFocus(Qt::TabFocusReason);
        press(*window, Qt::Key_Menu);
        ASSERT_TRUE(QmlHarness::waitFor([&] { return HubFixture::shows(*window, "cardMenu-details"); }));
        EXPECT_EQ(heardAs(QAccessible::PopupMenu).join(" | ").toStdString(), title.toStdString());
        press(*window, Qt::Key_Escape);
        ASSERT_TRUE(QmlHarness::waitFor([&] { return !HubFixture::shows(*window, "cardMenu-details"); }));

        press(*window, Qt::Key_Return);
        ASSERT_TRUE(QmlHarness::waitFor([&] { return HubFixture::shows(*window, "detailCloseButton"); }));
        EXPECT_TRUE(QmlHarness::waitFor([&] { return heardAs(QAccessible::Dialog) == QStringList{title}; }))
            << heardAs(QAccessible::Dialog).join(" | ").toStdString();
    }
}
