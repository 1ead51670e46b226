/*
 * Checks the column descriptions that a two- or three-column window is built from: ids, titles,
 * placement and widths. Ids come from the surfaces, widths from the metrics, and titles from the
 * language, which is resolved from the stored choice and the preferred languages.
 */
#include "WindowChromeKit/ColumnCatalog.h"

#include "TempHome.h"

#include <gtest/gtest.h>

using namespace WindowChromeKit;
using LocalizationKit::AppLanguage;
using Pane = WindowChromeStrings::Pane;
using Placement = ColumnDecoration::Placement;

TEST(ColumnCatalogTest, CatalogMetricsAndTheIdealContentWidth)
{
    // The numbers are sidebar minimum, ideal and maximum, then the content minimum, then inspector
    // minimum, ideal and maximum.
    EXPECT_EQ(ThreeColumnMetrics::catalog(), (ThreeColumnMetrics{220, 250, 360, 360, 280, 340, 520}));
    EXPECT_EQ(ThreeColumnMetrics::catalog().contentIdeal(), 480);
    ThreeColumnMetrics metrics = ThreeColumnMetrics::catalog();
    // The ideal is the larger of the minimum and 480: 600 gives 600, while 100 and the preset 360
    // give 480.
    metrics.contentMin = 600;
    EXPECT_EQ(metrics.contentIdeal(), 600);
    metrics.contentMin = 100;
    EXPECT_EQ(metrics.contentIdeal(), 480);
}

TEST(ColumnCatalogTest, TitlesFollowTheStoredLanguageAndPreferredLanguages)
{
    struct Case {
        std::optional<std::string> stored;
        std::vector<std::string> preferred;
        std::string sidebar;
    };
    // A stored "ko" or "en" decides alone. "system", no value, and the unsupported "fr" go by the
    // preferred languages, where the first match wins, and an empty list gives English.
    const std::vector<Case> cases = {
        {"ko", {"en"}, "사이드바"},         {"en", {"ko-KR"}, "Sidebar"},     {"system", {"ko-KR", "en"}, "사이드바"},
        {"system", {"en-GB", "ko"}, "Sidebar"}, {"system", {}, "Sidebar"}, {"fr", {"ko"}, "사이드바"},
        {std::nullopt, {"ko"}, "사이드바"},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.stored.value_or("<none>"));
        // Made anew for each case and before the defaults are opened: the last case stores nothing
        // and must not read the "fr" set just before it.
        TestSupport::TempHome home;
        PlatformKit::UserDefaults defaults(PlatformKit::UserDefaults::standardDomain);
        if (testCase.stored) {
            defaults.set("app.language", *testCase.stored);
        }
        const AppLanguage language = WindowChromeStrings::resolvedLanguage(defaults, testCase.preferred);
        EXPECT_EQ(WindowChromeStrings::title(Pane::sidebar, language, testCase.preferred), testCase.sidebar);
    }
    EXPECT_EQ(WindowChromeStrings::title(Pane::content, AppLanguage::korean, {}), "목록");
    EXPECT_EQ(WindowChromeStrings::title(Pane::inspector, AppLanguage::english, {}), "Inspector");
    EXPECT_EQ(WindowChromeStrings::paneFromRaw("inspector"), Pane::inspector);
    // Raw names match with exact case, and an unknown one gives nullopt.
    EXPECT_EQ(WindowChromeStrings::paneFromRaw("Inspector"), std::nullopt);
}

TEST(ColumnCatalogTest, ColumnsCarryTheirSurfaceIdsTitlesAndWidths)
{
    const ThreeColumnSurfaces surfaces = ThreeColumnSurfaces::fromFile("Dorvale/HubWindow");
    const ThreeColumnMetrics metrics = ThreeColumnMetrics::catalog();

    // The second column is titled as detail here but as list in the three-column form, under the
    // same id. Its nullopt maximum means no upper limit.
    EXPECT_EQ(ColumnCatalog::twoColumn(metrics, surfaces, AppLanguage::korean, {}),
              (std::vector<ColumnDecoration>{
                  {"Dorvale.sidebar", "사이드바", Placement::splitColumn, 220, 250, 360},
                  {"Dorvale.content", "상세", Placement::splitColumn, 360, 480, std::nullopt},
              }));
    const auto inspector =
        ColumnCatalog::threeColumn(ColumnCatalog::Chrome::inspector, metrics, surfaces, AppLanguage::english, {});
    ASSERT_EQ(inspector.size(), 3u);
    EXPECT_EQ(inspector[1], (ColumnDecoration{"Dorvale.content", "List", Placement::splitColumn, 360, 480, std::nullopt}));
    EXPECT_EQ(inspector[2], (ColumnDecoration{"Dorvale.inspector", "Inspector", Placement::inspector, 280, 340, 520}));
    // The cascade keeps the third column's id and widths, but makes it a split column titled as
    // detail.
    const auto cascade =
        ColumnCatalog::threeColumn(ColumnCatalog::Chrome::cascade, metrics, surfaces, AppLanguage::system, {"ko"});
    EXPECT_EQ(cascade[2], (ColumnDecoration{"Dorvale.inspector", "상세", Placement::splitColumn, 280, 340, 520}));
}
