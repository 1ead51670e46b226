/*
 * Builds the ordered column lists for the two- and three-column windows. Widths come from the
 * metrics, identifiers from the surface records, and titles from a lookup by pane and language;
 * the titles held in the surface records are not used. Both entry points bind the language in a
 * small callable and hand it to shared helpers, so the sidebar and content columns are put
 * together the same way in either layout.
 */
#include "WindowChromeKit/ColumnCatalog.h"

using namespace WindowChromeKit;
using LocalizationKit::AppLanguage;
using Pane = WindowChromeStrings::Pane;

namespace {

// Keeps a reference to the caller's list of preferred languages, so an instance must not outlive
// that vector. Both builders use theirs only within the call.
struct TitleLanguage {
    AppLanguage language;
    const std::vector<std::string>& preferred;

    std::string operator()(Pane pane) const { return WindowChromeStrings::title(pane, language, preferred); }
};

ColumnDecoration sidebarColumn(const ThreeColumnMetrics& metrics, const ThreeColumnSurfaces& surfaces,
                               const TitleLanguage& title)
{
    return {surfaces.sidebar.id, title(Pane::sidebar), ColumnDecoration::Placement::splitColumn, metrics.sidebarMin,
            metrics.sidebarIdeal, metrics.sidebarMax};
}

// The pane sets only the title: the same surface is called "List" in three columns and "Detail" in
// two. The empty last value means the column has no maximum width.
ColumnDecoration contentColumn(const ThreeColumnMetrics& metrics, const ThreeColumnSurfaces& surfaces, Pane pane,
                               const TitleLanguage& title)
{
    return {surfaces.content.id, title(pane), ColumnDecoration::Placement::splitColumn, metrics.contentMin,
            metrics.contentIdeal(), std::nullopt};
}

}  // namespace

std::vector<ColumnDecoration> ColumnCatalog::twoColumn(const ThreeColumnMetrics& metrics,
                                                       const ThreeColumnSurfaces& surfaces, AppLanguage language,
                                                       const std::vector<std::string>& preferredLanguages)
{
    const TitleLanguage title{language, preferredLanguages};
    return {sidebarColumn(metrics, surfaces, title), contentColumn(metrics, surfaces, Pane::detail, title)};
}

std::vector<ColumnDecoration> ColumnCatalog::threeColumn(Chrome chrome, const ThreeColumnMetrics& metrics,
                                                         const ThreeColumnSurfaces& surfaces, AppLanguage language,
                                                         const std::vector<std::string>& preferredLanguages)
{
    const TitleLanguage title{language, preferredLanguages};
    // The third column keeps the inspector surface's identifier and widths in either case; only
    // title and placement change. Chrome::inspector gives "Inspector" placed as an inspector, any
    // other value gives "Detail" as a split column.
    const bool asInspector = chrome == Chrome::inspector;
    return {sidebarColumn(metrics, surfaces, title), contentColumn(metrics, surfaces, Pane::content, title),
            {surfaces.inspector.id, title(asInspector ? Pane::inspector : Pane::detail),
             asInspector ? ColumnDecoration::Placement::inspector : ColumnDecoration::Placement::splitColumn,
             metrics.inspectorMin, metrics.inspectorIdeal, metrics.inspectorMax}};
}
