// The validation pane of the hub window over the real model and facade: the fake build
// tool in ~/.local/bin, the other developer tools missing unless a case installs them.

#include "ActionsFixture.h"
#include "HubFixture.h"
#include "QmlHarness.h"

#include "Dorvale/DorvaleApp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

using namespace Dorvale;
using namespace DorvaleTest;

namespace {

// Each case opens the hub through openValidation with no report held, lets the pane start the
// validation, and compares what it draws with fixed words or with values read from the model's own
// report. The report exists only once the model has settled, so a case asserts has_value() before
// it dereferences one.
class HubValidationPaneTest : public ActionsFixture {
protected:
    // Set in the constructor, so the variable is in place before a test body calls setup() and
    // builds the application.
    HubValidationPaneTest() { m_home.setEnv("VARN_DEV", "1"); }

    // Copies the fake tool under the given word. copy_file without options throws if the target
    // exists or its directory does not, so a word can be installed once per home.
    void installTool(const std::string& word)
    {
        std::filesystem::copy_file(FAKE_TOOL_PATH, m_home.file(".local/bin/" + word));
    }

    /// Opens a window without a report, then shows the validation section.
    static QQuickWindow* openValidation(DorvaleApp& app)
    {
        // The preference outlives a model: off, the first refresh validates nothing.
        app.model().setShowDeveloperTools(false);
        QQuickWindow* window = HubFixture::openWindow(app);
        if (window == nullptr) {
            return nullptr;
        }
        // A function that returns a value can't use the ASSERT macros, so this check is non-fatal
        // and a null window is handed back for the caller to assert on.
        EXPECT_FALSE(app.model().preShipReport().has_value());
        // Switched on only after the hub has opened without a report, so that the click on the
        // sidebar row starts the validation and not the opening refresh.
        app.model().setShowDeveloperTools(true);
        QmlHarness::settle();
        HubFixture::click(HubFixture::item(*window, "sidebar-validation"));
        return window;
    }

    /// The text of an item of the visual tree (a repeated row is no child of the pane).
    static QString shownText(QQuickWindow& window, const QString& objectName)
    {
        // A missing item gives an empty string, so the caller's comparison with a non-empty text
        // fails instead of reading through null.
        QQuickItem* found = HubFixture::item(window, objectName);
        return found == nullptr ? QString() : found->property("text").toString();
    }

    static bool recheckEnabled(QQuickWindow& window)
    {
        return HubFixture::item(window, "validationRecheck")->isEnabled();
    }
};

}  // namespace

TEST_F(HubValidationPaneTest, AFirstVisitValidatesAndRecheckWaitsForEveryOperation)
{
    DorvaleApp app(setup());
    AppModel& model = app.model();
    ASSERT_TRUE(model.setLanguage("en"));
    QQuickWindow* window = openValidation(app);
    ASSERT_NE(window, nullptr);

    // The visit itself started the validation: progress, no report yet, recheck off.
    QmlHarness::settle();
    EXPECT_TRUE(model.isPreShipBusy());
    EXPECT_TRUE(HubFixture::shows(*window, "validationProgress"));
    EXPECT_FALSE(HubFixture::shows(*window, "validationReport"));
    EXPECT_FALSE(HubFixture::shows(*window, "validationRun"));
    EXPECT_FALSE(recheckEnabled(*window));

    // Unlike QmlHarness::settle above, which returns with the validation still running, this
    // settle waits for the model's work to end. The busy checks must therefore come before it and
    // the report checks after.
    ActionsFixture::settle(model);
    ASSERT_TRUE(model.preShipReport().has_value());
    EXPECT_TRUE(HubFixture::shows(*window, "validationReport"));
    EXPECT_FALSE(HubFixture::shows(*window, "validationProgress"));
    EXPECT_TRUE(recheckEnabled(*window));
    EXPECT_EQ(QmlHarness::text(*window, "validationTitle"), "Pre-ship validation");
    EXPECT_EQ(QmlHarness::text(*window, "validationVerdict"), "Not ready to ship");
    EXPECT_EQ(QmlHarness::text(*window, "validationSummary").toStdString(), model.preShipReport()->summaryLine());
    EXPECT_EQ(QmlHarness::text(*window, "validationDevChip"), "dev");
    EXPECT_EQ(QmlHarness::text(*window, "validationOpenProbitt"), "Probitt");
    EXPECT_EQ(QmlHarness::text(*window, "validationOpenMendle"), "Mendle");
    QmlHarness::screenshot(*window, "validation-en");
    // The language changes with the window open and the report held, so the texts have to follow
    // in place.
    ASSERT_TRUE(model.setLanguage("ko"));
    QmlHarness::settle();
    EXPECT_EQ(QmlHarness::text(*window, "validationVerdict"), "배포 불가");
    EXPECT_EQ(QmlHarness::text(*window, "validationTitle"), "배포 전 검증");
    EXPECT_EQ(QmlHarness::text(*window, "validationRecheck"), "다시 검사");
    QmlHarness::screenshot(*window, "validation-ko");
    ASSERT_TRUE(model.setLanguage("en"));

    // A visit with a report held validates no more.
    HubFixture::click(HubFixture::item(*window, "sidebar-apps"));
    HubFixture::click(HubFixture::item(*window, "sidebar-validation"));
    QmlHarness::settle();
    EXPECT_FALSE(model.isPreShipBusy());

    // Recheck is off while a validation runs and while any gated operation runs.
    HubFixture::click(HubFixture::item(*window, "validationRecheck"));
    QmlHarness::settle();
    EXPECT_TRUE(model.isPreShipBusy());
    EXPECT_FALSE(recheckEnabled(*window));
    EXPECT_TRUE(HubFixture::shows(*window, "validationProgress"));
    ActionsFixture::settle(model);
    EXPECT_TRUE(recheckEnabled(*window));

    // The install raises isBusy, a different flag from the isPreShipBusy of a validation, and the
    // button must go off for it too. It gets up to 30 seconds, and the settle after it waits for
    // work still left.
    HubFixture::click(HubFixture::item(*window, "validationInstallDeps"));
    QmlHarness::settle();
    ASSERT_TRUE(model.isBusy());
    EXPECT_FALSE(recheckEnabled(*window));
    ASSERT_TRUE(QmlHarness::waitFor([&] { return !model.isBusy(); }, 30000));
    ActionsFixture::settle(model);
    EXPECT_TRUE(recheckEnabled(*window));
}

TEST_F(HubValidationPaneTest, TheInstallButtonOnlyWithMissingToolsAndEachGateItsLook)
{
    struct Look {
        const char* symbol;
        const char* tint;
    };
    const std::map<std::string, Look> looks = {
        {"pass", {"checkmark.circle.fill", "green"}},
        {"fail", {"xmark.octagon.fill", "red"}},
        {"missing", {"xmark.octagon.fill", "red"}},
        {"warn", {"exclamationmark.triangle.fill", "orange"}},
    };
    const Look neutral{"minus.circle", "secondary"};
    struct Case {
        const char* name;
        std::vector<std::string> installed;
        bool install;
    };
    // The order matters: the cases share the fixture's home and an installed tool stays there, so
    // the case that needs both missing has to run first.
    const std::vector<Case> cases = {
        {"two missing", {}, true},
        {"none missing", {"probitt", "mendle"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& word : c.installed) {
            installTool(word);
        }
        DorvaleApp app(setup());
        AppModel& model = app.model();
        ASSERT_TRUE(model.setLanguage("en"));
        QQuickWindow* window = openValidation(app);
        ASSERT_NE(window, nullptr);
        ActionsFixture::settle(model);
        ASSERT_TRUE(model.preShipReport().has_value());
        const auto& report = *model.preShipReport();
        // The button is tied to missingRequiredTools: with both tools absent the list is filled
        // and the button shows, with both installed the list is empty and it is hidden.
        EXPECT_EQ(report.missingRequiredTools.empty(), !c.install);
        EXPECT_EQ(HubFixture::shows(*window, "validationInstallDeps"), c.install);
        EXPECT_EQ(QmlHarness::text(*window, "validationVerdict"),
                  report.canShip ? "Ready to ship" : "Not ready to ship");

        // With no gates the loop below would pass without checking anything.
        ASSERT_FALSE(report.gates.empty());
        for (const auto& gate : report.gates) {
            SCOPED_TRACE(gate.key + " " + gate.status);
            const QString key = QString::fromStdString(gate.key);
            const auto found = looks.find(gate.status);
            // A status outside the map takes the neutral look: "warn" gives the orange triangle,
            // while an unlisted one gives minus.circle in secondary.
            const Look& look = found == looks.end() ? neutral : found->second;
            QQuickItem* icon = HubFixture::item(*window, "gateIcon-" + key);
            ASSERT_NE(icon, nullptr);
            EXPECT_EQ(icon->property("symbol").toString(), look.symbol);
            EXPECT_EQ(icon->property("tint").toString(), look.tint);
            EXPECT_EQ(shownText(*window, "gateTitle-" + key).toStdString(), gate.title);
            EXPECT_EQ(shownText(*window, "gateSummary-" + key).toStdString(), gate.summary);
            EXPECT_TRUE(HubFixture::item(*window, "gateOpen-" + key)->isEnabled());
        }
    }
}

TEST_F(HubValidationPaneTest, AGateWithoutAKnownApplicationLeavesTheFailureInTheLog)
{
    DorvaleApp app(setup());
    AppModel& model = app.model();
    ASSERT_TRUE(model.setLanguage("en"));
    QQuickWindow* window = openValidation(app);
    ASSERT_NE(window, nullptr);
    ActionsFixture::settle(model);
    ASSERT_TRUE(model.preShipReport().has_value());
    // The failed open is read from the action log after the model settles. Only the start of the
    // line is compared, so the reason that follows it may vary.
    HubFixture::click(HubFixture::item(*window, "validationOpenProbitt"));
    ActionsFixture::settle(model);
    EXPECT_TRUE(model.lastActionLog().startsWith("✗ Could not open probitt")) << model.lastActionLog().toStdString();
}
