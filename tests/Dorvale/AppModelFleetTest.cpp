// The fleet actions of the real model over the real facade: a monorepo and installed
// bundles in the temporary home, the fake build tool, and a signed-in loopback store, so
// that every refresh after an action reloads the store's products.

#include "Dorvale/AppModel.h"

#include "ActionsFixture.h"
#include "FleetFixture.h"
#include "QmlHarness.h"

#include "LocalizedKeys.h"

#include "DorvaleCore/AppLifecycleService.h"

#include "LocalizationKit/CLILocalization.h"
#include "PlatformKit/FileSystem.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Dorvale;
using namespace DorvaleTest;
using LocalizationKit::CLILocalization::format;
using LocalizationKit::CLILocalization::string;

namespace {

// Checks that fleet actions on apps of a temporary monorepo log their outcome, refresh when they
// should and leave the right files behind. The constructor lays out one app with an older
// installed bundle and one app that has no bundle and does not build, so success and failure come
// from the same setup. Tests make a model that has refreshed once, then hand tables of actions to
// a shared checker that runs them in order on that one model. What an action changes on disk is
// therefore the starting point of the next.
class AppModelFleetTest : public ActionsFixture {
protected:
    AppModelFleetTest()
    {
        // The source is at 2.0 and the bundle below at 1.0, which makes this the one app with a
        // version update. The shared identifier ties the two together.
        FleetFixture::writeApp(m_root, "pendrel-tarko",
                               {{"CFBundleDisplayName", "Pendrel"},
                                {"CFBundleShortVersionString", "2.0"},
                                {"CFBundleIdentifier", "net.kelvane.pendrel"}});
        // Has neither an identifier nor an installed bundle, for the cases in which there is
        // nothing to open or remove.
        FleetFixture::writeApp(m_root, "quill-tarko",
                               {{"CFBundleDisplayName", "Quill"}, {"CFBundleShortVersionString", "1.0"}});
        m_bundle = FleetFixture::writeBundle(
            m_applications, "Pendrel",
            {{"CFBundleShortVersionString", "1.0"}, {"CFBundleIdentifier", "net.kelvane.pendrel"}});
        // The marker's text tells later which copy of the bundle is in place, where the version
        // alone could not.
        TestSupport::writeTestFile(m_bundle + "/Contents/marker", "installed");
        scriptTool("install pendrel-tarko release", "built pendrel\n");
        // Exit code 1 makes an install of this app fail, alone or in a batch.
        scriptTool("install quill-tarko release", "", 1, "quill does not build\n");
        // A kept token signs the model in from the start, so each refresh reaches the store and
        // leaves "products=2" in the log.
        keepToken("tok");
        serveCatalogue(2);
    }

    /// A model in English on the monorepo, after its first refresh.
    std::unique_ptr<AppModel> makeModel()
    {
        // The checks in this helper are the kind that carry on after a failure, because the fatal
        // kind can be used only in functions that return nothing.
        auto model = std::make_unique<AppModel>(setup());
        EXPECT_TRUE(model->setLanguage("en"));
        // Set before the first refresh, which is the one that reads the fleet from it.
        model->service().setMonorepoRoot(m_root);
        EXPECT_TRUE(refreshAndWait(*model));
        EXPECT_EQ(model->lastActionLog(), "✓ store products=2");
        return model;
    }

    // Looks the app up through the property that QML reads. An unknown id records a failure and
    // gives an empty map, so a caller's check for false cannot hide it.
    static QVariantMap fleetApp(AppModel& model, const QString& id)
    {
        for (const QVariant& app : model.property("fleet").toMap().value("apps").toList()) {
            if (app.toMap().value("id").toString() == id) {
                return app.toMap();
            }
        }
        ADD_FAILURE() << "no fleet app " << id.toStdString();
        return {};
    }

    // These paths are initialized before the constructor's body runs, which uses them to write the
    // apps and the bundle.
    std::string m_root = m_home.file("mono");
    std::string m_applications = m_home.file("Applications");
    std::string m_bundle;
};

// One row of a table for the checker below. The refresh flag is stated per action because opening
// an app changes nothing that a refresh would read.
struct ActionCase {
    const char* name;
    std::function<void(AppModel&)> action;
    QString busyText;
    std::string line;
    bool refreshes;
};

// Runs each action through the gate and compares its texts, its last log line and its number of
// refreshes. A fatal failure leaves this function only, so the remaining rows are skipped while
// the calling test goes on.
void expectActionLines(AppModel& model, const std::vector<ActionCase>& cases)
{
    for (const ActionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied first, so a row cannot pass on the line of the row before.
        model.setLastActionLog({});
        LogRecorder log(model);
        QStringList busyTexts;
        // The connection is kept because the model outlives this pass of the loop, while the list
        // that the handler writes to does not.
        const auto connection = QObject::connect(&model, &AppModel::busyMessageChanged,
                                                 [&] { busyTexts.push_back(model.busyMessage()); });
        QSignalSpy refreshed(&model, &AppModel::refreshed);

        ASSERT_TRUE(ActionsFixture::runGated(model, [&] { c.action(model); }));
        // Cut before the list goes out of scope; otherwise the next action would write to a
        // destroyed object.
        QObject::disconnect(connection);
        EXPECT_EQ(busyTexts, (QStringList{c.busyText, QString()}));
        EXPECT_EQ(model.lastActionLog().toStdString(), c.line);
        ASSERT_FALSE(log.lines.empty());
        EXPECT_TRUE(log.lines.back().busy) << "the line is written inside the gate";
        // Exactly one refresh or none: an action that refreshed twice would fail as well.
        EXPECT_EQ(refreshed.count(), c.refreshes ? 1 : 0);
        // The refresh's own store line came first and did not hide the outcome.
        EXPECT_EQ(log.contains("✓ store products=2"), c.refreshes);
    }
}

}  // namespace

// The rows depend on each other: opening needs the bundle, and the uninstall that removes it comes
// last. Failed installs and uninstalls refresh too, while opening does not.
TEST_F(AppModelFleetTest, EverySingleActionWritesItsLineAfterItsRefresh)
{
    auto model = makeModel();
    ASSERT_TRUE(fleetApp(*model, "pendrel-tarko").value("installed").toBool());
    const std::string installed = format("AppLifecycleService.message-4", {"Pendrel"});
    // An update is an install with its message reworded, so the expected text is made by running
    // the install result through the same function.
    const std::string updated =
        DorvaleCore::AppLifecycleService::wordedAsUpdate({.ok = true, .action = "install", .message = installed}).message;

    // The expected messages come from the localization keys, so a change of wording in the
    // catalogue does not break these rows. Only the mark and the prefix are spelled out.
    expectActionLines(*model, {
        {"install", [](AppModel& m) { m.install("pendrel-tarko"); }, "Installing Pendrel…",
         "✓ fleet install " + installed, true},
        {"failed install", [](AppModel& m) { m.install("quill-tarko"); }, "Installing Quill…",
         "✗ fleet install " + string("AppLifecycleService.message-17"), true},
        {"update", [](AppModel& m) { m.update("pendrel-tarko"); }, "Reinstalling Pendrel…", "✓ fleet " + updated, true},
        {"open", [](AppModel& m) { m.openApp("pendrel-tarko"); }, "Opening Pendrel…",
         "✓ fleet " + format("AppLifecycleService.string", {m_bundle}), false},
        {"open without a bundle", [](AppModel& m) { m.openApp("quill-tarko"); }, "Opening Quill…",
         "✗ fleet " + string("AppLifecycleService.message-16"), false},
        {"uninstall without a bundle", [](AppModel& m) { m.uninstall("quill-tarko"); }, "Moving Quill to the Trash…",
         "✗ fleet " + string("AppLifecycleService.message-10"), true},
        {"uninstall", [](AppModel& m) { m.uninstall("pendrel-tarko"); }, "Moving Pendrel to the Trash…",
         "✓ fleet " + format("AppLifecycleService.message-12", {m_bundle}), true},
    });

    // One entry only: opening the app without a bundle failed before it reached the workspace.
    EXPECT_EQ(m_workspace.opened, std::vector<std::string>{m_bundle});
    const std::vector<std::string> runs = buildToolRuns();
    // Guards the look at the first run. The exact number is left open.
    ASSERT_GE(runs.size(), 2u);
    EXPECT_EQ(runs.front(), "install pendrel-tarko release");
    // The marker inside the moved bundle shows that its contents went to the Trash with it, so the
    // removal can be undone.
    EXPECT_TRUE(PlatformKit::fileExists(m_home.file(".local/share/Trash/files/Pendrel.app/Contents/marker")));
    EXPECT_FALSE(fleetApp(*model, "pendrel-tarko").value("installed").toBool()) << "the refresh read the removal";
}

// The mark is a success only if nothing failed and something was done. One success with one
// failure gives "✗", and so does an empty batch with both counts at 0, which adds the reason.
TEST_F(AppModelFleetTest, BatchLinesCountResultsAndAnEmptyBatchIsNoSuccess)
{
    auto model = makeModel();
    const std::string nothingSelected = string("AppLifecycleService.message-5");
    // The last row fails because that app has no bundle to remove. All rows refresh, the empty
    // batches included.
    expectActionLines(*model, {
        {"one of two fails", [](AppModel& m) { m.batchInstallFleet({"pendrel-tarko", "quill-tarko"}); },
         "Installing 2 apps…", "✗ fleet batch-install ok=1 fail=1", true},
        {"all succeed", [](AppModel& m) { m.batchInstallFleet({"pendrel-tarko"}); }, "Installing 1 apps…",
         "✓ fleet batch-install ok=1 fail=0", true},
        {"empty install", [](AppModel& m) { m.batchInstallFleet({}); }, "Installing 0 apps…",
         "✗ fleet batch-install ok=0 fail=0 — " + nothingSelected, true},
        {"empty uninstall", [](AppModel& m) { m.batchUninstallFleet({}); }, "Moving 0 apps to the Trash…",
         "✗ fleet batch-uninstall ok=0 fail=0 — " + nothingSelected, true},
        {"uninstall fails", [](AppModel& m) { m.batchUninstallFleet({"quill-tarko"}); }, "Moving 1 apps to the Trash…",
         "✗ fleet batch-uninstall ok=0 fail=1", true},
    });
    const std::vector<std::string> runs = buildToolRuns();
    // Guards the two indexed reads below.
    ASSERT_GE(runs.size(), 2u);
    // The first batch is built in the order in which its ids were given, and the failing app comes
    // after the one that succeeds.
    EXPECT_EQ(runs[0], "install pendrel-tarko release");
    EXPECT_EQ(runs[1], "install quill-tarko release");
}

// Two older copies both carry version 1.0, so the version cannot say which one was chosen. The
// rollback has to go by the path in the row it is given.
TEST_F(AppModelFleetTest, RollbackRestoresTheChosenPathWhenTwoCandidatesShareAVersion)
{
    const std::string bak = m_applications + "/Pendrel.app.bak";
    const std::string cached = m_home.file("Library/Caches/net.kelvane.pendrel/1.0/Pendrel.app");
    // The copies differ only in their path and marker, and the marker is what is read after the
    // rollback.
    for (const auto& [path, marker] : {std::pair{bak, "sibling"}, std::pair{cached, "cache"}}) {
        TestSupport::writeTestFile(path + "/Contents/Info.plist",
                                   FleetFixture::plist({{"CFBundleShortVersionString", "1.0"}}));
        TestSupport::writeTestFile(path + "/Contents/marker", marker);
    }
    // Made after the copies are written, so that its first refresh can find them.
    auto model = makeModel();

    // Looked up off the GUI thread after the refresh: two rows of one version.
    ASSERT_TRUE(QmlHarness::waitFor([&] { return model->rollbackCandidates("pendrel-tarko").size() == 2; }));
    const QVariantList candidates = fleetApp(*model, "pendrel-tarko").value("rollbackCandidates").toList();
    // Guards the indexes below. The copy beside the bundle is listed before the cached one.
    ASSERT_EQ(candidates.size(), 2);
    EXPECT_EQ(candidates[0].toMap().value("bundlePath").toString().toStdString(), bak);
    EXPECT_EQ(candidates[0].toMap().value("source").toString(), "sibling");
    EXPECT_EQ(candidates[1].toMap().value("bundlePath").toString().toStdString(), cached);
    EXPECT_EQ(candidates[1].toMap().value("source").toString(), "fennex-cache");
    EXPECT_EQ(candidates[0].toMap().value("version"), candidates[1].toMap().value("version"));
    EXPECT_TRUE(model->rollbackCandidates("quill-tarko").isEmpty());

    // Chooses the second row on purpose: code that took the first match for version 1.0 would
    // restore the other copy.
    expectActionLines(*model, {
        {"rollback to the cached copy",
         [&](AppModel& m) { m.rollbackFleet("pendrel-tarko", candidates[1].toMap()); }, "Rolling Pendrel back to 1.0…",
         "✓ fleet " + format("AppLifecycleService.message-8", {"1.0", m_bundle}), true},
    });
    // "sibling" here would mean the wrong copy was restored, and "installed" that nothing was
    // replaced.
    EXPECT_EQ(PlatformKit::readFile(m_bundle + "/Contents/marker"), "cache");

    // Opening the sheet looks the candidates up again.
    const std::string old = m_applications + "/Pendrel.app.old";
    // Written after the earlier look-up, so only a new one can find it.
    TestSupport::writeTestFile(old + "/Contents/Info.plist", FleetFixture::plist({{"CFBundleShortVersionString", "0.9"}}));
    // Both spies start after the rollback, so its signals are not counted with those of this
    // look-up.
    QSignalSpy loaded(model.get(), &AppModel::rollbackCandidatesLoaded);
    QSignalSpy fleetChanged(model.get(), &AppModel::fleetChanged);
    model->lookUpRollbackCandidates("pendrel-tarko");
    // Straight after the call the earlier two rows are still served; the new list replaces them
    // when the result arrives.
    EXPECT_EQ(model->rollbackCandidates("pendrel-tarko").size(), 2) << "the look-up is not made on the GUI thread";
    ASSERT_TRUE(QmlHarness::waitFor([&] { return loaded.count() > 0; }));
    // The list is part of the fleet property, so views bound to that property must be notified
    // once.
    EXPECT_EQ(fleetChanged.count(), 1);
    const QVariantList again = model->rollbackCandidates("pendrel-tarko");
    // Searches for the new row by path and version and leaves the length and order of the list
    // open.
    EXPECT_TRUE(std::any_of(again.begin(), again.end(), [&](const QVariant& row) {
        return row.toMap().value("bundlePath").toString().toStdString() == old &&
               row.toMap().value("version").toString() == "0.9";
    }));
}

// First compares the property map with the library and the files behind it, then shows that the
// busy gate drops a second action.
TEST_F(AppModelFleetTest, TheFleetPaneReadsTheListItsHeaderAndASecondActionIsDropped)
{
    auto model = makeModel();
    const QVariantMap fleet = model->property("fleet").toMap();
    EXPECT_EQ(fleet.value("summaryLine").toString().toStdString(), model->library()->summaryLine());
    EXPECT_EQ(fleet.value("repoRoot").toString().toStdString(), m_root);
    // Pendrel counts with 1.0 installed against 2.0 in the source. Quill is not installed, so it
    // has no version to update from.
    EXPECT_EQ(fleet.value("versionUpdateCount").toInt(), 1);
    const QVariantMap pendrel = fleetApp(*model, "pendrel-tarko");
    EXPECT_EQ(pendrel.value("displayName").toString(), "Pendrel");
    EXPECT_TRUE(pendrel.value("versionUpdate").toBool());
    const QVariantMap quill = fleetApp(*model, "quill-tarko");
    EXPECT_FALSE(quill.value("installed").toBool());
    // The build of this app fails, yet it is offered for installing: that is known only once the
    // tool has run.
    EXPECT_TRUE(quill.value("installable").toBool());

    // While one fleet action runs, a second is refused without a trace.
    QSignalSpy busy(model.get(), &AppModel::isBusyChanged);
    model->install("quill-tarko");
    // Called while the first action still holds the gate, with no event loop in between.
    model->openApp("pendrel-tarko");
    // The text is still the first action's, so the refused one did not overwrite it.
    EXPECT_EQ(model->busyMessage(), "Installing Quill…");
    // Two changes are the step to busy and the step back, so the wait ends after the first action
    // and not before it began.
    ASSERT_TRUE(QmlHarness::waitFor([&] { return busy.count() >= 2 && !model->isBusy(); }, 30000));
    settle(*model);
    // Checked after settling: the second action was dropped, not queued for later. The app does
    // have a bundle, so it would have opened.
    EXPECT_TRUE(m_workspace.opened.empty());
    EXPECT_EQ(model->lastActionLog().toStdString(), "✗ fleet install " + string("AppLifecycleService.message-17"));
}

// Lists the texts of the fleet actions' own group. The lifecycle messages used in the tests above
// belong to another group and are not checked here.
TEST(AppModelFleetTextsTest, EveryKeyHasKoreanAndEnglishTexts)
{
    TestSupport::expectKoreanAndEnglishTexts(DORVALE_LOCALIZATION_BUNDLE, {
        {"AppModel+Fleet.string", 1},
        {"AppModel+Fleet.string-2", 1},
        {"AppModel+Fleet.string-3", 1},
        {"AppModel+Fleet.string-4", 1},
        {"AppModel+Fleet.string-5", 1},
        {"AppModel+Fleet.string-6", 1},
        {"AppModel+Fleet.string-7", 2},
    });
}
