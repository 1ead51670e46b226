// The developer actions of the real model over the real facade: the fake build tool in
// ~/.local/bin ships missing tools, tool bundles in the temporary application root.

#include "Dorvale/AppModel.h"

#include "ActionsFixture.h"
#include "FleetFixture.h"
#include "QmlHarness.h"

#include "LocalizedKeys.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using namespace Dorvale;
using namespace DorvaleTest;

namespace {

// Checks three developer actions: installing missing tools, opening a tool by its word and
// applying a monorepo root. The constructor scripts what the fake build tool answers to exact
// command lines, and the tests compare the resulting log line, the busy state and the validation
// report. Installing runs behind the busy gate, while the other two leave the model free and are
// waited for by their effects. Bundles, copied tools and stored defaults live in the fixture's
// temporary home, so they last from one table case to the next and the order of cases matters.
class AppModelDeveloperTest : public ActionsFixture {
protected:
    AppModelDeveloperTest()
    {
        // The command must match word for word, flags included. One tool ships and the next one
        // fails, so a single run shows both forms of the joined line.
        scriptTool("ship probitt-tarko release --no-launch --no-notarize --skip-tests", "built probitt");
        scriptTool("ship mendle-tarko release --no-launch --no-notarize --skip-tests", "", 3, "no source");
    }

    // Makes a tool count as present by putting the fake executable under its word. The copy throws
    // if the file is already there, so a word can be installed once per test.
    void installTool(const std::string& word)
    {
        std::filesystem::copy_file(FAKE_TOOL_PATH, m_home.file(".local/bin/" + word));
    }
};

}  // namespace

// A failed ship does not stop the run: the line still reports each tool, and the validation still
// follows.
TEST_F(AppModelDeveloperTest, InstallingMissingToolsJoinsTheShipLinesAndValidatesAgain)
{
    struct Case {
        const char* name;
        std::vector<std::string> installed;  // beside the build tool
        QString line;
    };
    // The case without tools must come first, because the copies made for the second stay in the
    // home. With nothing missing the joined line is empty.
    const std::vector<Case> cases = {
        {"two missing", {}, "ship probitt-tarko exit=0 built probitt | ship mendle-tarko exit=3 no source"},
        {"none missing", {"probitt", "mendle"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& word : c.installed) {
            installTool(word);
        }
        AppModel model(setup());
        ASSERT_TRUE(model.setLanguage("en"));
        // An earlier line is put in place so that the second case proves it is replaced by the
        // empty result, not merely left unset.
        model.setLastActionLog(QStringLiteral("✓ earlier"));
        // Stays empty until a report is first seen, then holds the busy state of that moment.
        // Later state changes do not overwrite it.
        std::optional<bool> busyWhenReported;
        QObject::connect(&model, &AppModel::preShipStateChanged, [&] {
            if (model.preShipReport() && !busyWhenReported) {
                busyWhenReported = model.isBusy();
            }
        });

        QSignalSpy busyTexts(&model, &AppModel::busyMessageChanged);
        model.installValidationDependencies();
        // Read straight after the call, without an event loop in between: the gate is taken before
        // the action returns.
        EXPECT_EQ(model.busyMessage(), "Installing missing developer tools…");
        // Two changes mean that the busy text was set and cleared again. The long limit leaves
        // time for the tool processes.
        ASSERT_TRUE(QmlHarness::waitFor([&] { return busyTexts.count() >= 2 && !model.isBusy(); }, 30000));
        settle(model);
        EXPECT_EQ(model.lastActionLog(), c.line);
        ASSERT_TRUE(model.preShipReport().has_value()) << "a new report follows the installs";
        // An observer that never saw a report holds no value and fails this comparison too.
        EXPECT_EQ(busyWhenReported, true) << "the gate stays busy until the report has arrived";
        EXPECT_FALSE(model.isPreShipBusy());
    }
}

// Covers three outcomes: an installed tool opens without a word in the log, an unknown word is
// refused, and a known tool without a bundle reports the identifier that was looked for.
TEST_F(AppModelDeveloperTest, OpeningAToolByItsWord)
{
    // The returned bundle path is what the workspace is expected to receive.
    const std::string ordwin =
        FleetFixture::writeBundle(m_home.file("Applications"), "Ordwin", {{"CFBundleIdentifier", "net.kelvane.ordwin"}});
    struct Case {
        QString word;
        QString line;  // "" : the log keeps its line
        std::vector<std::string> opened;
    };
    const std::vector<Case> cases = {
        {"ordwin", "", {ordwin}},
        {"nonesuch", "✗ No application is known for the tool \"nonesuch\".", {}},
        {"probitt", "✗ Could not open probitt: kr.varn.probitt: no installed application has this identifier", {}},
    };
    AppModel model(setup());
    ASSERT_TRUE(model.setLanguage("en"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word.toStdString());
        // One model and one workspace serve all cases, so the opened list and the log line are
        // reset for each.
        m_workspace.opened.clear();
        model.setLastActionLog(QStringLiteral("✓ before"));
        model.openValidationTool(c.word);
        EXPECT_FALSE(model.isBusy()) << "not gated";
        settle(model);
        // An empty expectation means the line set before the call must still stand, which shows
        // that success writes nothing.
        EXPECT_EQ(model.lastActionLog(), c.line.isEmpty() ? QStringLiteral("✓ before") : c.line);
        EXPECT_EQ(m_workspace.opened, c.opened);
    }
}

// The stored root is trimmed, while the log repeats the input. Validation follows only when both
// the environment switch and the preference are on.
TEST_F(AppModelDeveloperTest, ApplyingTheRootStoresItTrimmedAndLogsItAsGiven)
{
    const std::string root = m_home.file("mono");
    // Gives the directory an app, so that it can be read as a monorepo.
    FleetFixture::writeApp(root, "pendrel-tarko", {{"CFBundleDisplayName", "Pendrel"}});
    struct Case {
        const char* name;
        std::optional<std::string> varnDev;
        bool preference;
        QString path;
        bool validates;
    };
    const QString spaced = QStringLiteral("  ") + QString::fromStdString(root) + QStringLiteral(" \n");
    // The blank case must not come first: it expects the root that the earlier cases stored, which
    // a new model reads back.
    const std::vector<Case> cases = {
        {"developer mode", "1", true, spaced, true},
        {"switch without preference", "1", false, spaced, false},
        {"preference without switch", std::nullopt, true, spaced, false},
        {"blank keeps the root", "1", true, QStringLiteral("   "), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the model is made, so that the model meets the switch from its start.
        m_home.setEnv("VARN_DEV", c.varnDev);
        AppModel model(setup());
        model.setShowDeveloperTools(c.preference);
        QSignalSpy refreshed(&model, &AppModel::refreshed);

        model.applyMonorepoRoot(c.path);
        EXPECT_FALSE(model.isBusy()) << "not gated";
        // The path as given, on the strip's one line: its line feed shown, not obeyed.
        const QString line = QStringLiteral("✓ monorepo root → ") + QString(c.path).replace('\n', R"(\u000a)");
        ASSERT_TRUE(QmlHarness::waitFor([&] { return model.lastActionLog() == line; }, 30000));
        // Checked as soon as the line appears: the refresh has finished by then, and it ran once.
        EXPECT_EQ(refreshed.count(), 1);
        settle(model);
        EXPECT_EQ(model.service().userDefaults().string("repoRoot"), root);
        EXPECT_EQ(model.monorepoRootPath().toStdString(), root) << "the facade's answer after the refresh";
        ASSERT_TRUE(model.library().has_value());
        EXPECT_EQ(model.library()->repoRoot, root);
        if (c.validates) {
            // The validation is waited for separately, since it may finish after the refresh and
            // its log line.
            EXPECT_TRUE(QmlHarness::waitFor([&] { return model.preShipReport().has_value() && !model.isPreShipBusy(); },
                                            30000));
        } else {
            // Read after settling, so a validation that had been started by mistake would have had
            // its chance to show.
            EXPECT_FALSE(model.preShipReport().has_value());
            EXPECT_FALSE(model.isPreShipBusy());
        }
    }
}

// Covers only the busy text and the two log texts named here; a new developer text needs its own
// entry.
TEST(AppModelDeveloperTextsTest, EveryKeyHasKoreanAndEnglishTexts)
{
    TestSupport::expectKoreanAndEnglishTexts(DORVALE_LOCALIZATION_BUNDLE, {
        {"busy.install_validation_deps", 0},
        {"AppModel.string", 1},
        {"AppModel.string-2", 2},
    });
}
