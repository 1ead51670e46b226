/*
 * Loads the plug-in dashboard view into a small window and checks what it shows for an empty
 * registry and for one healthy and one unhealthy adapter, then checks the translation tables by
 * themselves. The two window tests build the registry, the AppModel and the dashboard model once,
 * then switch language and load a fresh window for each pass. What one pass does to the dashboard
 * therefore reaches the next.
 */
#include "PluginFleetDashboardModel.h"

#include "GuiFixture.h"
#include "KitViews.h"
#include "QmlHarness.h"

#include "LocalizedKeys.h"

#include "LocalizationKit/StringsFile.h"
#include "PluginKit/CLIProcessPluginAdapter.h"

#include "StatePlugin.h"

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>

using namespace Dorvale;
using namespace DorvaleTest;
using PluginKit::PluginValueMap;

namespace {

// The dashboard is a required property, so it has to be passed in when the window is created.
const QByteArray dashboardWindow = R"(
import QtQuick
import QtQuick.Controls
import SettingsUIKit
ApplicationWindow {
    id: window
    required property var dashboard
    width: 520; height: 460
    PluginFleetDashboardView { anchors.fill: parent; dashboard: window.dashboard }
}
)";

using TestSupport::StatePlugin;

class PluginFleetDashboardViewTest : public GuiFixture {
protected:
    // A missing item fails the test without ending it and yields an invalid QVariant, which reads
    // as false, 0 or an empty string.
    static QVariant property(QQuickWindow& window, const QString& name, const char* property)
    {
        QObject* object = findInWindow(window, name);
        EXPECT_NE(object, nullptr) << name.toStdString();
        return object != nullptr ? object->property(property) : QVariant();
    }
    static QString text(QQuickWindow& window, const QString& name) { return property(window, name, "text").toString(); }
};

}  // namespace

TEST_F(PluginFleetDashboardViewTest, AnEmptyRegistryCountsZeroAndShowsAnEmptyList)
{
    PluginKit::PluginRegistry registry;
    AppModel model(setup());
    PluginFleetDashboardModel dashboard({"acme", std::nullopt}, registry, {}, model.loc());
    EXPECT_EQ(dashboard.content(), "empty");  // before it appears
    struct Language {
        const char* code;
        const char* count;
        const char* title;
    };
    // Korean puts the total first and the healthy count second, English the other way round. With
    // zeros a swap would not show; the next test has 2 and 1.
    for (const Language& language :
         {Language{"ko", "총 0개 어댑터 중 0개 정상 가동", "Interop 어댑터"}, Language{"en", "0 of 0 adapters healthy", "Interop adapters"}}) {
        SCOPED_TRACE(language.code);
        ASSERT_TRUE(model.setLanguage(language.code));
        QmlHarness harness;
        QQuickWindow* window = loadKitView(harness, dashboardWindow, {{"dashboard", QVariant::fromValue(&dashboard)}});
        ASSERT_NE(window, nullptr);
        QmlHarness::show(*window);
        EXPECT_EQ(QmlHarness::text(*window, "dashboardCountLine"), QString::fromUtf8(language.count));
        EXPECT_EQ(QmlHarness::text(*window, "dashboardTitle"), QString::fromUtf8(language.title));
        EXPECT_EQ(QmlHarness::text(*window, "dashboardTenantBadge"), "[acme]");
        EXPECT_TRUE(property(*window, "dashboardList", "visible").toBool());
        // Once shown, an empty registry is a list of no cards: neither the placeholder nor the
        // progress sign is up.
        EXPECT_FALSE(property(*window, "dashboardEmpty", "visible").toBool());
        EXPECT_FALSE(property(*window, "dashboardProgress", "visible").toBool());
        EXPECT_EQ(property(*window, "dashboardList", "count").toInt(), 0);
        QmlHarness::screenshot(*window, std::string("dashboard-") + language.code + "-empty");
    }
}

TEST_F(PluginFleetDashboardViewTest, CardsShowHealthActionsAndSortedStateAsPlainText)
{
    PluginKit::PluginRegistry registry;
    registry.registerPlugin(std::make_shared<StatePlugin>(
        "tool", std::vector<std::string>{"run", "stop"},
        PluginValueMap{{"zeta", "last"}, {"Alpha", 1}, {"beta", true}, {"alpha", "<i>x</i>"}}));
    // This adapter's command is a file the test does not create, which makes it the unhealthy one
    // of the two.
    registry.registerPlugin(
        std::make_shared<PluginKit::CLIProcessPluginAdapter>("gone", "Gone", "0.1", std::vector<std::string>{},
                                                             std::vector<std::string>{}, m_home.file("no-such-tool")));
    // Holds the id, action and arguments of each request. The callback captures it by reference,
    // so it is declared before the dashboard and outlives it.
    std::vector<std::tuple<std::string, std::string, std::vector<std::string>>> calls;
    AppModel model(setup());
    PluginFleetDashboardModel dashboard(
        {"acme", "room-1"}, registry,
        [&](const std::string& id, const std::string& action, const std::vector<std::string>& arguments) {
            calls.emplace_back(id, action, arguments);
        },
        model.loc());

    for (const auto& [code, count] : {std::pair{"ko", "총 2개 어댑터 중 1개 정상 가동"}, std::pair{"en", "1 of 2 adapters healthy"}}) {
        SCOPED_TRACE(code);
        ASSERT_TRUE(model.setLanguage(code));
        QmlHarness harness;
        QQuickWindow* window = loadKitView(harness, dashboardWindow, {{"dashboard", QVariant::fromValue(&dashboard)}});
        ASSERT_NE(window, nullptr);
        QmlHarness::show(*window);
        EXPECT_EQ(QmlHarness::text(*window, "dashboardCountLine"), QString::fromUtf8(count));

        // Outside text is shown as written, never as markup; keys ascend whatever the map's order.
        EXPECT_EQ(text(*window, "cardName:tool"), "<b>tool</b>");
        EXPECT_EQ(property(*window, "cardName:tool", "textFormat").toInt(), Qt::PlainText);
        // The capital letter sorts first, so index 0, read as fastStateKey:tool:0, is Alpha and
        // index 1 is alpha.
        const QStringList keys = {"Alpha", "alpha", "beta", "zeta"};
        for (int index = 0; index < keys.size(); ++index) {
            EXPECT_EQ(text(*window, QStringLiteral("fastStateKey:tool:%1").arg(index)), keys[index]);
        }
        EXPECT_EQ(property(*window, "cardHealth:tool", "color").value<QColor>(), QColor("green"));
        EXPECT_EQ(property(*window, "cardHealth:gone", "color").value<QColor>(), QColor("red"));
        // The adapter was built with empty lists, and its card hides the sections for actions and
        // state instead of showing them empty.
        EXPECT_FALSE(property(*window, "cardActions:gone", "visible").toBool());
        EXPECT_FALSE(property(*window, "cardFastState:gone", "visible").toBool());
        EXPECT_TRUE(property(*window, "cardActions:tool", "visible").toBool());
        EXPECT_FALSE(property(*window, "dashboardConsole", "visible").toBool());

        // A tap hands the id and the action over with no arguments and logs one line.
        QObject* stop = findInWindow(*window, "cardAction:tool:stop");
        ASSERT_NE(stop, nullptr);
        // Emits the button's signal directly, so the test needs no mouse position and no scrolling
        // to the card.
        QMetaObject::invokeMethod(stop, "clicked");
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0], std::make_tuple(std::string("tool"), std::string("stop"), std::vector<std::string>{}));
        EXPECT_TRUE(property(*window, "dashboardConsole", "visible").toBool());
        QmlHarness::settle();
        QmlHarness::screenshot(*window, std::string("dashboard-") + code + "-cards");
        // The log and the recorded calls outlive this window. Without clearing both, the next pass
        // would find the console already visible and two calls instead of one.
        dashboard.clearLogs();
        EXPECT_FALSE(property(*window, "dashboardConsole", "visible").toBool());
        calls.clear();
    }
}

TEST_F(PluginFleetDashboardViewTest, EveryFixedTextHasKoreanAndEnglish)
{
    // The Korean wording is the key, so the Korean table repeats it; the English one translates.
    const std::string bundle = DORVALE_LOCALIZATION_BUNDLE;
    const auto korean = LocalizationKit::StringsFile::readTable(bundle + "/ko.lproj/Localizable.strings");
    const auto english = LocalizationKit::StringsFile::readTable(bundle + "/en.lproj/Localizable.strings");
    ASSERT_TRUE(korean && english);
    // A fixed text added to the view has to be added here by hand, or this test does not check it.
    for (const std::string key : {"Interop 어댑터", "총 %lld개 어댑터 중 %lld개 정상 가동", "새로고침", "어댑터 상태 수집 중...",
                                  "등록된 어댑터 없음", "명령:", "StateMirror:", "실행 콘솔", "지우기"}) {
        SCOPED_TRACE(key);
        // Both counts are asserted before at(), which needs the key to exist.
        ASSERT_EQ(korean->count(key), 1u);
        ASSERT_EQ(english->count(key), 1u);
        EXPECT_EQ(korean->at(key), key);
        // Slots must match in number: the count line has two %lld, so its English text needs two
        // as well.
        EXPECT_EQ(TestSupport::formatSlots(english->at(key)).size(), TestSupport::formatSlots(key).size());
        // This label may read the same in both languages. For the others, an English text equal to
        // the key means it was left untranslated.
        if (key != "StateMirror:") {
            EXPECT_NE(english->at(key), key);
        }
    }
}
