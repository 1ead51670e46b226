/*
 * Checks the popover as it is really drawn, by loading small QML windows around the C++ model and
 * looking items up by object name. The tests compare the visible rows with the model's list, emit
 * button signals and watch the counters behind the actions, and check how long texts are cut.
 * Further tests take screenshots in two languages, check the minimum size of the content wrapper,
 * and cover the host when the platform has no system tray.
 */
#include "MenuBarPopoverHost.h"
#include "MenuBarPopoverModel.h"

#include "KitViews.h"
#include "QmlHarness.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>

using namespace Dorvale;
using namespace DorvaleTest;
using Options = MenuBarPopoverUIKit::StandardMenuBarPopover::Options;

namespace {

// The popover is a required property, so the window cannot be created without a model passed in at
// load time. The caller's content is a label with its own object name, which lets a test check
// that it is placed once.
const QByteArray popoverWindow = R"(
import QtQuick
import QtQuick.Controls
import MenuBarPopoverUIKit
Window {
    id: window
    required property var popover
    width: 300; height: 420
    color: "white"
    StandardMenuBarPopover {
        popover: window.popover
        content: Component { Label { objectName: "callerContent"; text: "3 apps" } }
    }
}
)";

// Walks the visual children recursively and counts the item itself too. Counting rather than
// finding also catches a row that is drawn twice or one that should be absent.
int countInTree(QQuickItem* item, const QString& name)
{
    int count = item->objectName() == name ? 1 : 0;
    for (QQuickItem* child : item->childItems()) {
        count += countInTree(child, name);
    }
    return count;
}

// Counts the calls of each action. The callbacks hold references to it, so it has to be declared
// before the model that stores them.
struct Taps {
    int refresh = 0;
    int settings = 0;
    int quit = 0;
    int terminate = 0;
};

}  // namespace

TEST(MenuBarPopoverViewTest, RowsDividersAndButtonsFollowWhatIsGiven)
{
    struct Case {
        const char* name;
        std::optional<std::string> title, subtitle, error;
        bool refresh, settings;
        QStringList rows;
    };
    const std::vector<Case> cases = {
        {"everything", "Fleet", "2 running", "Probe failed", true, true,
         {"title", "subtitle", "content", "errorMessage", "divider", "refreshButton", "settingsButton", "divider", "quitButton"}},
        {"empty texts are absent, no actions", "", "", "", false, false, {"content", "divider", "quitButton"}},
        {"settings only", std::nullopt, std::nullopt, std::nullopt, false, true,
         {"content", "divider", "settingsButton", "divider", "quitButton"}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Taps taps;
        // The lambda is wrapped in std::function explicitly because a lambda and nullptr have no
        // common type in a conditional expression. An empty function means that the action is
        // absent and its button is left out. Quit is empty in every case here, which leads to the
        // terminate callback.
        Options options{testCase.title, testCase.subtitle, testCase.error, 280, "Refresh", "Settings…", "Quit",
                        testCase.refresh ? std::function<void()>([&] { ++taps.refresh; }) : nullptr,
                        testCase.settings ? std::function<void()>([&] { ++taps.settings; }) : nullptr, nullptr};
        MenuBarPopoverModel popover(std::move(options), [&] { ++taps.terminate; });
        EXPECT_EQ(popover.rows(), testCase.rows);
        // Declared after the model and therefore destroyed before it; the view receives only a
        // pointer to the model.
        QmlHarness harness;
        QQuickWindow* window = loadKitView(harness, popoverWindow, {{"popover", QVariant::fromValue(&popover)}});
        ASSERT_NE(window, nullptr);
        QmlHarness::show(*window);
        QQuickItem* root = window->contentItem();
        // The expected number comes from the row list itself: two dividers for "everything", one
        // when there are no actions.
        EXPECT_EQ(countInTree(root, "popoverDivider"), static_cast<int>(testCase.rows.count("divider")));
        EXPECT_EQ(countInTree(root, "popoverTitle"), static_cast<int>(testCase.rows.count("title")));
        EXPECT_EQ(countInTree(root, "popoverSubtitle"), static_cast<int>(testCase.rows.count("subtitle")));
        EXPECT_EQ(countInTree(root, "popoverError"), static_cast<int>(testCase.rows.count("errorMessage")));
        EXPECT_EQ(countInTree(root, "popoverRefresh"), static_cast<int>(testCase.rows.count("refreshButton")));
        EXPECT_EQ(countInTree(root, "popoverSettings"), static_cast<int>(testCase.rows.count("settingsButton")));
        EXPECT_EQ(countInTree(root, "callerContent"), 1);
        // The rows are drawn in the model's order.
        for (int index = 0; index < testCase.rows.size(); ++index) {
            // The object name carries both position and kind, so a row in the wrong place is not
            // found. In the first case the dividers have to be popoverRow:4:divider and
            // popoverRow:7:divider.
            EXPECT_NE(findInWindow(*window, QStringLiteral("popoverRow:%1:%2").arg(index).arg(testCase.rows[index])), nullptr)
                << index;
        }
        QObject* quit = findInWindow(*window, "popoverQuit");
        ASSERT_NE(quit, nullptr);
        // Emits the button's signal by name, without a mouse event or a position on screen. The
        // call is direct, so the counter can be checked on the next line.
        QMetaObject::invokeMethod(quit, "clicked");
        EXPECT_EQ(taps.terminate, 1);  // no onQuit: the application ends
    }
}

TEST(MenuBarPopoverViewTest, ButtonsCallTheirActionsAndTextsStayAsWritten)
{
    Taps taps;
    const std::string longText =
        "A subtitle long enough to need more than two lines in a popover of this width, and then some more words "
        "so that it surely runs on and on past its limit";
    // The error text is the long text twice, because it has three lines to fill where the subtitle
    // has two. The title contains markup to check that it is shown literally.
    Options options{"<b>플릿</b>", longText, longText + " " + longText, 240, "새로고침", "설정…", "종료",
                    [&] { ++taps.refresh; }, [&] { ++taps.settings; }, [&] { ++taps.quit; }};
    MenuBarPopoverModel popover(std::move(options), [&] { ++taps.terminate; });
    QmlHarness harness;
    QQuickWindow* window = loadKitView(harness, popoverWindow, {{"popover", QVariant::fromValue(&popover)}});
    ASSERT_NE(window, nullptr);
    QmlHarness::show(*window);

    QObject* title = findInWindow(*window, "popoverTitle");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->property("text").toString(), QString::fromUtf8("<b>플릿</b>"));
    EXPECT_EQ(title->property("textFormat").toInt(), Qt::PlainText);
    QObject* subtitle = findInWindow(*window, "popoverSubtitle");
    QObject* error = findInWindow(*window, "popoverError");
    ASSERT_TRUE(subtitle != nullptr && error != nullptr);
    // Both checks are needed: the line count shows that the limit is reached, and the truncated
    // flag that text was really left out beyond it.
    EXPECT_EQ(subtitle->property("lineCount").toInt(), 2);
    EXPECT_TRUE(subtitle->property("truncated").toBool());
    EXPECT_EQ(error->property("lineCount").toInt(), 3);
    EXPECT_TRUE(error->property("truncated").toBool());

    // Two quick taps start two refreshes, each on a later turn.
    QObject* refresh = findInWindow(*window, "popoverRefresh");
    ASSERT_NE(refresh, nullptr);
    QMetaObject::invokeMethod(refresh, "clicked");
    QMetaObject::invokeMethod(refresh, "clicked");
    // Still 0 right after both signals, which shows that a refresh does not run inside the click
    // itself.
    EXPECT_EQ(taps.refresh, 0);
    // Waits for exactly 2, so merging the two taps into one refresh would fail here.
    ASSERT_TRUE(QmlHarness::waitFor([&] { return taps.refresh == 2; }));
    // Settings and quit run within the signal, unlike refresh, so their counters are checked
    // without waiting.
    QMetaObject::invokeMethod(findInWindow(*window, "popoverSettings"), "clicked");
    QMetaObject::invokeMethod(findInWindow(*window, "popoverQuit"), "clicked");
    EXPECT_EQ(taps.settings, 1);
    EXPECT_EQ(taps.quit, 1);
    EXPECT_EQ(taps.terminate, 0);  // onQuit only
}

TEST(MenuBarPopoverViewTest, ScreensInBothLanguages)
{
    struct Screen {
        const char* code;
        Options options;
    };
    // The same screen once with Korean and once with English texts. The actions do nothing and are
    // given only so that their buttons appear.
    for (const Screen& screen :
         {Screen{"ko", Options{"플릿 상태", "2개 실행 중", "프로브가 응답하지 않습니다.", 280, "새로고침", "설정…", "종료",
                               [] {}, [] {}, nullptr}},
          Screen{"en", Options{"Fleet status", "2 running", "The probe did not answer.", 280, "Refresh", "Settings…",
                               "Quit", [] {}, [] {}, nullptr}}}) {
        SCOPED_TRACE(screen.code);
        MenuBarPopoverModel popover(screen.options, [] {});
        QmlHarness harness;
        QQuickWindow* window = loadKitView(harness, popoverWindow, {{"popover", QVariant::fromValue(&popover)}});
        ASSERT_NE(window, nullptr);
        QmlHarness::show(*window);
        // The language code becomes part of the name, popover-ko and popover-en, so the second
        // picture does not replace the first.
        QmlHarness::screenshot(*window, std::string("popover-") + screen.code);
    }
}

TEST(MenuBarPopoverViewTest, TheWrapperGivesItsContentAMinimumSize)
{
    QmlHarness harness;
    // The content is a single letter, far smaller than the limits checked below, so the size of at
    // least 200 by 150 has to come from the wrapper.
    QQuickWindow* window = loadKitView(harness, R"(
import QtQuick
import QtQuick.Controls
import MenuBarPopoverUIKit
Window {
    width: 300; height: 240
    MenuBarPopoverContent { content: Component { Label { text: "x" } } }
}
)");
    ASSERT_NE(window, nullptr);
    QmlHarness::show(*window);
    QObject* wrapper = findInWindow(*window, "menuBarPopoverContent");
    ASSERT_NE(wrapper, nullptr);
    EXPECT_GE(wrapper->property("implicitWidth").toDouble(), 200);
    EXPECT_GE(wrapper->property("implicitHeight").toDouble(), 150);
}

TEST(MenuBarPopoverViewTest, WithoutASystemTrayTheHostSaysSoAndShowsNothing)
{
    MenuBarPopoverModel popover(Options{"Fleet", std::nullopt, std::nullopt, 280, "", "", "Quit", nullptr, nullptr, nullptr},
                                [] {});
    QQmlEngine engine;
    // The offscreen platform has no system tray: Qt's own check answers.
    MenuBarPopoverHost host(engine, popover, nullptr);
    // Has to be connected before install, because a spy records only the signals emitted after it
    // was created.
    QSignalSpy said(&host, &MenuBarPopoverHost::noSystemTray);
    EXPECT_EQ(host.install(), MenuBarPopoverUIKit::PopoverHostStatus::noSystemTray);
    EXPECT_EQ(host.status(), "noSystemTray");
    // Stops the test unless the signal came exactly once, since the next line reads the first
    // recorded emission and its first argument.
    ASSERT_EQ(said.count(), 1);
    EXPECT_FALSE(said.front().front().toString().isEmpty());
    // Opening after a failed install must be harmless and create no window.
    host.open();
    EXPECT_EQ(host.popoverWindow(), nullptr);
    // Looks through the application's top-level windows as well, so a window that was created but
    // not reported by the host would also be noticed.
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        EXPECT_NE(window->objectName(), "menuBarPopoverWindow");
    }
}
