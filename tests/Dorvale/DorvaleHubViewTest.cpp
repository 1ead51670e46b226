/*
 * Opens real hub windows from a DorvaleApp and compares what they draw and say with the state of
 * the model behind them. The window tests build their own application, show a window, then change
 * the model or trigger a named action, and let the event loop settle before reading items by name.
 * Work started by the model finishes on workers, so tests that depend on it drain those workers or
 * poll until the result arrives. The last test opens no window and checks the text keys the views
 * use.
 */
#include "Dorvale/DorvaleApp.h"

#include "GuiFixture.h"
#include "QmlHarness.h"

#include "LocalizationKit/StringsFile.h"
#include "StateMirrorKit/StateMirror.h"
#include "StateMirrorKit/TerminationPolicy.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <future>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>

using namespace Dorvale;
using namespace DorvaleTest;

namespace {

class DorvaleHubViewTest : public GuiFixture {
protected:
    /// Whether the item is drawn: shown, not see-through, and given room.
    static bool drawn(QQuickWindow& window, const char* name)
    {
        auto* item = qobject_cast<QQuickItem*>(QmlHarness::find(window, name));
        // Expected rather than asserted, since an ASSERT cannot return from a function with a
        // result. A missing name still fails the test, so EXPECT_FALSE(drawn(...)) cannot pass on
        // a misspelt one.
        EXPECT_NE(item, nullptr) << name;
        if (item == nullptr || item->width() <= 0 || item->height() <= 0) {
            return false;
        }
        // An item's opacity() is its own value only: a child reads 1 inside a parent at 0, so each
        // ancestor has to be asked.
        for (QQuickItem* at = item; at != nullptr; at = at->parentItem()) {
            if (!at->isVisible() || at->opacity() <= 0) {
                return false;
            }
        }
        return true;
    }
    // Invokes the action by method name, so no C++ type for it is needed. A failed ASSERT here
    // leaves only this helper; the calling test runs on.
    static void trigger(QQuickWindow& window, const char* action)
    {
        QObject* object = QmlHarness::find(window, action);
        ASSERT_NE(object, nullptr) << action;
        QMetaObject::invokeMethod(object, "trigger");
    }
};

}  // namespace

TEST_F(DorvaleHubViewTest, OpensAt860By560AndCannotShrinkBelow720By480)
{
    DorvaleApp app(setup());
    QQuickWindow* window = app.openHubWindow();
    ASSERT_NE(window, nullptr);
    QmlHarness::show(*window);
    EXPECT_EQ(window->size(), QSize(860, 560));
    EXPECT_EQ(window->minimumSize(), QSize(720, 480));
    EXPECT_EQ(window->title(), "Dorvale");
    // The window system enforces the minimum; the offscreen platform only reports it.
}

// The launch's first window is built while the model's state is already loading: its
// showing loads nothing more, while a later window still loads the state as it is shown.
TEST_F(DorvaleHubViewTest, TheFirstWindowIsShownOverTheLoadStartedBeforeIt)
{
    DorvaleApp app(setup());
    AppModel& model = app.model();
    // Attached before the first window is opened, so a refresh that ends while the window is being
    // built is counted too.
    QSignalSpy refreshed(&model, &AppModel::refreshed);
    // Workers and event loop are drained in turn, because handling one result may start more work.
    // This gives an unwanted extra refresh time to arrive before the count is compared.
    const auto settled = [&] {
        for (int round = 0; round < 3; ++round) {
            model.waitForWorkers();
            QmlHarness::settle();
        }
    };

    QQuickWindow* first = app.openFirstWindow();
    ASSERT_NE(first, nullptr);
    QmlHarness::show(*first);
    // Waiting only proves that a first refresh came; the exact count after settling is what rules
    // out a second.
    ASSERT_TRUE(QmlHarness::waitFor([&] { return refreshed.count() > 0; }, 60000));
    settled();
    EXPECT_EQ(refreshed.count(), 1) << "the first showing loaded the state again";

    QQuickWindow* second = app.openHubWindow();
    ASSERT_NE(second, nullptr);
    QmlHarness::show(*second);
    // The spy is not cleared, so the count goes on from 1 and the second window's load brings it
    // to 2.
    ASSERT_TRUE(QmlHarness::waitFor([&] { return refreshed.count() > 1; }, 60000));
    settled();
    EXPECT_EQ(refreshed.count(), 2);
}

TEST_F(DorvaleHubViewTest, FooterShowsTheBusyMessageOrTheLastLineInBothLanguages)
{
    DorvaleApp app(setup());
    AppModel& model = app.model();
    QQuickWindow* window = app.openHubWindow();
    ASSERT_NE(window, nullptr);
    QmlHarness::show(*window);
    // The apps pane loads the (empty) product list when it comes on screen.
    for (int round = 0; round < 3; ++round) {
        model.waitForWorkers();
        QmlHarness::settle();
    }

    struct Language {
        const char* code;
        const char* refresh;
        const char* newWindow;
    };
    // Both passes share one window and model. Whatever language it starts in, going from "ko" to
    // "en" is a real switch in an open window.
    for (const Language& language : {Language{"ko", "새로고침", "새 창"}, Language{"en", "Refresh", "New Window"}}) {
        SCOPED_TRACE(language.code);
        ASSERT_TRUE(model.setLanguage(language.code));
        // The open window takes the new language at once.
        EXPECT_EQ(QmlHarness::text(*window, "refreshButton"), QString::fromUtf8(language.refresh));
        EXPECT_EQ(QmlHarness::text(*window, "newWindowAction"), QString::fromUtf8(language.newWindow));

        // With no last line and nothing running the footer has nothing to say, so it is not drawn
        // at all.
        model.setLastActionLog({});
        QmlHarness::settle();
        EXPECT_FALSE(drawn(*window, "statusFooter"));

        model.setLastActionLog(QStringLiteral("✓ store products=3"));
        QmlHarness::settle();
        EXPECT_TRUE(drawn(*window, "statusFooter"));
        EXPECT_EQ(QmlHarness::text(*window, "lastActionLog"), QStringLiteral("✓ store products=3"));
        EXPECT_FALSE(drawn(*window, "busyIndicator"));
        QmlHarness::screenshot(*window, std::string("hub-") + language.code + "-idle");

        // Holds the job on its worker until set_value(), so the busy state lasts as long as the
        // checks need. A shared_future keeps the capturing lambda copyable, which a plain future
        // would not.
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        model.runBusy(QStringLiteral("Installing…"), [released] {
            released.wait();
            return std::function<void()>([] {});
        });
        QmlHarness::settle();
        EXPECT_TRUE(drawn(*window, "statusFooter"));
        EXPECT_TRUE(drawn(*window, "busyIndicator"));
        EXPECT_EQ(QmlHarness::text(*window, "busyMessage"), QStringLiteral("Installing…"));
        EXPECT_FALSE(drawn(*window, "lastActionLog"));  // hidden while busy
        // Usable while busy: a press is answered on the strip.
        EXPECT_TRUE(QmlHarness::find(*window, "refreshButton")->property("enabled").toBool());
        QmlHarness::screenshot(*window, std::string("hub-") + language.code + "-busy");

        release.set_value();
        EXPECT_TRUE(QmlHarness::waitFor([&] { return !model.isBusy(); }));
        EXPECT_TRUE(QmlHarness::find(*window, "refreshButton")->property("enabled").toBool());
        // The job's follow-up function is empty, so the line set before the run must come back
        // unchanged.
        EXPECT_EQ(QmlHarness::text(*window, "lastActionLog"), QStringLiteral("✓ store products=3"));
        QmlHarness::settle();
        EXPECT_TRUE(drawn(*window, "lastActionLog"));
        EXPECT_FALSE(drawn(*window, "busyIndicator"));
        EXPECT_FALSE(drawn(*window, "busyMessage"));
    }
}

TEST_F(DorvaleHubViewTest, NewWindowSharesTheModelAndClosingTheLastKeepsTheApplication)
{
    DorvaleApp app(setup());
    QQuickWindow* first = app.openHubWindow();
    ASSERT_NE(first, nullptr);
    QmlHarness::show(*first);

    trigger(*first, "newWindowAction");
    // The action's window is awaited before back() is read, which takes the newest window to be
    // last in the list.
    ASSERT_TRUE(QmlHarness::waitFor([&] { return app.hubWindows().size() == 2; }));
    QQuickWindow* second = app.hubWindows().back();
    QmlHarness::show(*second);
    app.model().setLastActionLog(QStringLiteral("✗ seen in both"));
    QmlHarness::settle();
    EXPECT_EQ(QmlHarness::text(*first, "lastActionLog"), QmlHarness::text(*second, "lastActionLog"));

    // Were this true, closing the second window would end the application, and there would be
    // nothing to reopen.
    EXPECT_FALSE(QGuiApplication::quitOnLastWindowClosed());
    first->close();
    second->close();
    ASSERT_TRUE(QmlHarness::waitFor([&] { return app.hubWindows().empty(); }));
    // Re-opening the running application brings a hub window back.
    app.reopen();
    ASSERT_EQ(app.hubWindows().size(), 1u);
    QmlHarness::show(*app.hubWindows().front());
}

TEST_F(DorvaleHubViewTest, QuitRunsTheRegisteredTerminationPolicies)
{
    DorvaleApp app(setup());
    QQuickWindow* window = app.openHubWindow();
    ASSERT_NE(window, nullptr);
    QmlHarness::show(*window);
    StateMirrorKit::StateMirror::publishJSONObject("quit-probe", PlatformKit::JsonValue::parse(R"({"phase":"run"})"));
    // Checked first, so that the file's absence after the quit shows that the clear policy removed
    // it.
    ASSERT_TRUE(std::filesystem::exists(StateMirrorKit::StateMirror::path("quit-probe")));
    StateMirrorKit::StateMirror::onTerminate("quit-probe", StateMirrorKit::StateMirror::TerminationPolicy::clear());

    // Queued to run once exec() is turning, since a quit asked for before the loop starts has no
    // effect.
    QTimer::singleShot(0, window, [window] { trigger(*window, "quitAction"); });
    QTimer::singleShot(10000, [] { QCoreApplication::exit(1); });  // never hang the suite
    // The fallback timer exits with 1, so a quit that never happens fails here instead of passing
    // as a normal end.
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_FALSE(std::filesystem::exists(StateMirrorKit::StateMirror::path("quit-probe")));
}

TEST_F(DorvaleHubViewTest, EveryKeyTheViewsUseHasKoreanAndEnglishText)
{
    // Captures the literal key in a call: .text("a.b") yields a.b. A key built from a variable is
    // not matched.
    const std::set<std::string> keys = keysUsedByViews(std::regex(R"(\.text\("([A-Za-z0-9_.-]+)\")"));
    // An empty set would let the language check pass without comparing anything.
    ASSERT_FALSE(keys.empty());
    expectKoreanAndEnglishTextFor(keys);
}
