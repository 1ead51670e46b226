// The model's workers under injected faults: a developer tool that never exits, work
// that throws, one thread for each kind of job. The model stays usable, a hung tool is
// stopped at its limit and shutting down is bounded.

#include "Dorvale/AppModel.h"

#include "ActionsFixture.h"
#include "QmlHarness.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>

using namespace Dorvale;
using namespace DorvaleTest;
using Clock = std::chrono::steady_clock;

namespace {

class AppModelWorkersTest : public ActionsFixture {
protected:
    /// The fake tools (the build tool among them) sleep this long; with `ignoreStop`
    /// they also ignore the request to terminate. `started` appears once one runs.
    void hangTools(int seconds, bool ignoreStop)
    {
        m_home.setEnv("FAKE_TOOL_SLEEP", std::to_string(seconds));
        m_home.setEnv("FAKE_TOOL_IGNORE_TERM", ignoreStop ? std::optional<std::string>("1") : std::nullopt);
        m_home.setEnv("FAKE_TOOL_READY", started());
    }
    [[nodiscard]] std::string started() const { return m_home.file("tool-started"); }

    static double secondsSince(Clock::time_point start)
    {
        return std::chrono::duration<double>(Clock::now() - start).count();
    }
};

}  // namespace

// Opening the sign-in page while a gated operation runs still opens it; a refresh and the
// saved base URL are answered too, with one thread for long jobs and one for quick ones.
TEST_F(AppModelWorkersTest, QuickJobsRunBesideALongOneWithOneThreadEach)
{
    AppModelSetup oneThreadEach = setup();
    oneThreadEach.longWorkerThreads = 1;
    oneThreadEach.quickWorkerThreads = 1;
    AppModel model(oneThreadEach);
    EXPECT_EQ(model.workerThreads(AppModel::Lane::long_), 1);
    EXPECT_EQ(model.workerThreads(AppModel::Lane::quick), 1);

    std::promise<void> release = holdGate(model);
    ASSERT_TRUE(model.isBusy());
    model.openSignInWeb();
    EXPECT_TRUE(QmlHarness::waitFor([&] { return m_workspace.openedSoFar().size() == 1; }, 60000))
        << "the sign-in page waited for the gated operation";

    QSignalSpy refreshed(&model, &AppModel::refreshed);
    QSignalSpy baseURL(&model, &AppModel::savedBaseURLLoaded);
    model.refresh();
    model.lookUpSavedBaseURL();
    EXPECT_TRUE(QmlHarness::waitFor([&] { return refreshed.count() > 0 && baseURL.count() > 0; }, 60000));
    EXPECT_TRUE(model.isBusy()) << "the long job still holds the gate";

    release.set_value();
    EXPECT_TRUE(QmlHarness::waitFor([&] { return !model.isBusy(); }, 60000));
    settle(model);
}

// A build tool that never exits is stopped at the limit, so the gate opens again; a tool
// that honours the stop request ends at once when the model shuts down.
TEST_F(AppModelWorkersTest, AHungToolIsStoppedAtItsLimitAndAtShutdown)
{
    {
        SCOPED_TRACE("limit");
        hangTools(600, true);
        AppModelSetup limited = setup();
        limited.toolCheckSeconds = 1;
        limited.toolShipSeconds = 1;
        AppModel model(limited);
        const auto start = Clock::now();
        model.installValidationDependencies();
        ASSERT_TRUE(model.isBusy());
        ASSERT_TRUE(QmlHarness::waitFor([&] { return !model.isBusy(); }, 90000)) << "the gate stayed closed";
        EXPECT_LT(secondsSince(start), 45.0);
        ASSERT_TRUE(QmlHarness::waitFor([&] { return !model.isPreShipBusy(); }, 30000));
        ASSERT_TRUE(std::filesystem::exists(started())) << "the tool ran";
        // The model is usable again: another gated action takes the gate.
        EXPECT_TRUE(runGated(model, [&] {
            model.runBusy(QStringLiteral("again"), [] { return std::function<void()>([] {}); });
        }));
    }
    {
        SCOPED_TRACE("stop request");
        std::filesystem::remove(started());
        hangTools(600, false);
        AppModel model(setup());
        model.installValidationDependencies();
        ASSERT_TRUE(QmlHarness::waitFor([&] { return std::filesystem::exists(started()); }, 60000));
        const auto start = Clock::now();
        EXPECT_TRUE(model.shutDown(std::chrono::milliseconds(1500))) << "the tool was not stopped";
        EXPECT_LT(secondsSince(start), 1.5);
    }
    {
        SCOPED_TRACE("ignores the stop request");
        std::filesystem::remove(started());
        hangTools(600, true);
        AppModelSetup limited = setup();
        limited.toolCheckSeconds = 3;
        AppModel model(limited);
        model.runPreShipValidation();
        ASSERT_TRUE(QmlHarness::waitFor([&] { return std::filesystem::exists(started()); }, 60000));
        const auto start = Clock::now();
        // Whether the tool still runs or was abandoned, shutting down keeps to its bound.
        (void)model.shutDown(std::chrono::milliseconds(1500));
        EXPECT_LT(secondsSince(start), 2.0) << "shutting down waited past its bound";
    }
}

// Whatever the work throws, what waits for it is told: the follow-up runs, the flags clear.
TEST_F(AppModelWorkersTest, WorkThatThrowsStillEndsItsFollowUp)
{
    AppModelSetup throwing = setup();
    throwing.processRunner = [](const std::string&, const std::vector<std::string>&) -> CommandKit::CommandResult {
        throw std::runtime_error("runner exploded");
    };
    AppModel model(throwing);

    bool applied = false;
    bool failed = false;
    model.runInBackground([]() -> int { throw std::runtime_error("background exploded"); },
                          [&](int) { applied = true; }, [&] { failed = true; });
    ASSERT_TRUE(QmlHarness::waitFor([&] { return failed; }, 60000));
    EXPECT_FALSE(applied);
    EXPECT_EQ(model.lastActionLog(), "✗ background exploded");

    // The validation's runner throws: validating ends and can start again.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        model.runPreShipValidation();
        ASSERT_TRUE(model.isPreShipBusy());
        ASSERT_TRUE(QmlHarness::waitFor([&] { return !model.isPreShipBusy(); }, 60000)) << "validation stayed busy";
        EXPECT_EQ(model.lastActionLog(), "✗ runner exploded");
    }

    // A gated operation that throws opens the gate again.
    EXPECT_TRUE(runGated(model, [&] {
        model.runBusy(QStringLiteral("throwing"), []() -> std::function<void()> {
            throw std::runtime_error("gated exploded");
        });
    }));
    EXPECT_EQ(model.lastActionLog(), "✗ gated exploded");
    EXPECT_FALSE(model.isBusy());
}

// Links of product texts are opened off the GUI thread and reach the opener as addresses.
TEST_F(AppModelWorkersTest, DetailLinksReachTheWorkspaceAsAddresses)
{
    AppModel model(setup());
    EXPECT_TRUE(model.openDetailLink(QStringLiteral("mailto:help@varn.example")));
    EXPECT_TRUE(model.openDetailLink(QStringLiteral("https://varn.example/docs")));
    EXPECT_FALSE(model.openDetailLink(QStringLiteral("file:///etc/passwd")));
    ASSERT_TRUE(QmlHarness::waitFor([&] { return m_workspace.openedSoFar().size() >= 2; }, 60000));
    settle(model);
    // Each is opened on a worker of its own: in any order.
    std::vector<std::string> opened = m_workspace.openedSoFar();
    std::sort(opened.begin(), opened.end());
    EXPECT_EQ(opened, (std::vector<std::string>{"https://varn.example/docs", "mailto:help@varn.example"}));
}
