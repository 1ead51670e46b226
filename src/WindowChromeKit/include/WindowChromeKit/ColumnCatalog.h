#pragma once

#include "WindowChromeKit/ScreenSurface.h"
#include "WindowChromeKit/ThreeColumnMetrics.h"
#include "WindowChromeKit/WindowChromeStrings.h"

#include <optional>
#include <string>
#include <vector>

namespace WindowChromeKit {

/// How one column of a catalog is decorated: what the view puts on it.
struct ColumnDecoration {
    enum class Placement {
        splitColumn,  ///< a split-view column width
        inspector,    ///< the inspector's own width
    };

    std::string accessibilityIdentifier;  ///< the `id` of its surface
    std::string accessibilityLabel;       ///< its pane title in the current language
    Placement placement = Placement::splitColumn;
    double minWidth = 0;
    double idealWidth = 0;
    std::optional<double> maxWidth;  ///< absent: no maximum

    bool operator==(const ColumnDecoration&) const = default;
};

/// The columns of the two split-view frames, computed afresh for each redraw from the
/// metrics, the surfaces and the title language.
namespace ColumnCatalog {

/// How a three-column catalog shows its trailing pane.
enum class Chrome { inspector, cascade };

/// Sidebar, then the detail column (content record's id, title "detail"); the
/// inspector record is shown nowhere.
[[nodiscard]] std::vector<ColumnDecoration> twoColumn(const ThreeColumnMetrics& metrics,
                                                      const ThreeColumnSurfaces& surfaces,
                                                      LocalizationKit::AppLanguage language,
                                                      const std::vector<std::string>& preferredLanguages);
/// Sidebar, content, then the trailing pane: as the inspector (title "inspector",
/// inspector width) or as a third column titled "detail".
[[nodiscard]] std::vector<ColumnDecoration> threeColumn(Chrome chrome, const ThreeColumnMetrics& metrics,
                                                        const ThreeColumnSurfaces& surfaces,
                                                        LocalizationKit::AppLanguage language,
                                                        const std::vector<std::string>& preferredLanguages);

}  // namespace ColumnCatalog

}  // namespace WindowChromeKit
