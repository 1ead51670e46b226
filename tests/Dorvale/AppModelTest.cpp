/*
 * Exercises the model's busy gate, its last-action line and its text lookup without a store. An
 * operation given to runBusy does its work on a worker thread and returns a function that is
 * applied afterwards; an exception in either step ends up in the last-action line. The tests start
 * an operation, wait until isBusy() turns false and then read what it left behind.
 */
#include "Dorvale/AppModel.h"

#include "GuiFixture.h"
#include "QmlHarness.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QThread>

#include <atomic>
#include <future>
#include <stdexcept>

using namespace Dorvale;
using namespace DorvaleTest;

namespace {

class AppModelTest : public GuiFixture {};

}  // namespace

TEST_F(AppModelTest, GateLeavesASecondActionUnrunAndRunsWorkOffTheGuiThread)
{
    AppModel model(setup());
    QSignalSpy busyMessages(&model, &AppModel::busyMessageChanged);
    // Holds the first operation inside its work until the test lets go, so the gate is certainly
    // closed when the second is offered.
    std::promise<void> release;
    // A shared future can be copied into the lambda, which a std::function requires of what it
    // holds; a plain future cannot.
    std::shared_future<void> released = release.get_future().share();
    // Starts as true, so the check for false passes only if the work really ran and stored its
    // answer.
    std::atomic<bool> ranOnGuiThread = true;
    std::atomic<int> secondRuns = 0;
    QThread* const guiThread = QThread::currentThread();

    model.runBusy(QStringLiteral("first"), [&, released] {
        ranOnGuiThread = QThread::currentThread() == guiThread;
        released.wait();
        return std::function<void()>([&model] { model.setLastActionLog(QStringLiteral("✓ first")); });
    });
    model.runBusy(QStringLiteral("second"), [&] {
        ++secondRuns;
        return std::function<void()>([] {});
    });
    // No events have been processed yet: the gate closes within the runBusy call itself.
    EXPECT_TRUE(model.isBusy());
    EXPECT_EQ(model.busyMessage(), "first");

    release.set_value();
    ASSERT_TRUE(QmlHarness::waitFor([&] { return !model.isBusy(); }));
    model.waitForWorkers();
    EXPECT_FALSE(ranOnGuiThread);
    EXPECT_EQ(secondRuns, 0);
    EXPECT_EQ(model.lastActionLog(), "✓ first");
    EXPECT_EQ(model.busyMessage(), "");
    EXPECT_EQ(busyMessages.count(), 2);  // "first", then "" — never "second"
}

TEST_F(AppModelTest, AThrowingActionLeavesItsTextAndTheGateOpen)
{
    AppModel model(setup());
    struct Case {
        const char* name;
        AppModel::Operation operation;
    };
    const Case cases[] = {
        {"on the worker", [] () -> std::function<void()> { throw std::runtime_error("store unreachable"); }},
        {"while applying", [] { return std::function<void()>([] { throw std::runtime_error("store unreachable"); }); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases expect the same text, so without clearing it the second could pass on what
        // the first left behind.
        model.setLastActionLog({});
        model.runBusy(QStringLiteral("busy"), c.operation);
        ASSERT_TRUE(QmlHarness::waitFor([&] { return !model.isBusy(); }));
        EXPECT_EQ(model.lastActionLog(), "✗ store unreachable");
        EXPECT_EQ(model.busyMessage(), "");
    }
}

TEST_F(AppModelTest, TheStatusStripShowsStoreAndDiskTextByTheOneLineRule)
{
    // A product name that reads reversed, and an error naming a file whose name starts a
    // line of its own and rings.
    AppModel model(setup());
    // The message is empty again once the operation ends, so each value is recorded as it is
    // announced and the first one is checked.
    QStringList busyMessages;
    QObject::connect(&model, &AppModel::busyMessageChanged, &model,
                     [&] { busyMessages.push_back(model.busyMessage()); });
    model.runBusy(QString::fromUtf8("Installing Evil \u202Egnp.exe"), [] () -> std::function<void()> {
        throw std::runtime_error("cannot open /tmp/x\u202Egnp.exe\n\u2713 done\a");
    });
    ASSERT_TRUE(QmlHarness::waitFor([&] { return !model.isBusy(); }));
    ASSERT_FALSE(busyMessages.isEmpty());
    EXPECT_EQ(busyMessages.front(), R"(Installing Evil \u202egnp.exe)");
    EXPECT_EQ(model.lastActionLog(), QString::fromUtf8(R"(✗ cannot open /tmp/x\u202egnp.exe\u000a✓ done\u0007)"));
}

TEST_F(AppModelTest, LastActionLogNotifiesOnlyOnAChange)
{
    AppModel model(setup());
    QSignalSpy changes(&model, &AppModel::lastActionLogChanged);
    model.setLastActionLog(QStringLiteral("✓ a"));
    model.setLastActionLog(QStringLiteral("✓ a"));
    model.setLastActionLog(QStringLiteral("✓ b"));
    // Three calls but two changes: the repeated "✓ a" is silent.
    EXPECT_EQ(changes.count(), 2);
}

TEST_F(AppModelTest, TextsTurnBackslashNIntoLineBreaks)
{
    // The file receives two backslashes and an n, which the strings format reads as one backslash
    // and an n. That pair is what text() must turn into a line break; a single backslash in the
    // file would already be read as one.
    TestSupport::writeTestFile(m_home.file("Texts.bundle/en.lproj/Localizable.strings"),
                               "\"two.lines\" = \"first\\\\nsecond\";");
    AppModelSetup modelSetup = setup();
    modelSetup.localizationBundle = LocalizationKit::Bundle::open(m_home.file("Texts.bundle"));
    AppModel model(modelSetup);
    ASSERT_TRUE(model.setLanguage("en"));
    EXPECT_EQ(model.text("two.lines"), "first\nsecond");
    // A key without an entry comes back as its own text.
    EXPECT_EQ(model.text("missing.key"), "missing.key");
}
