#pragma once

#include <algorithm>

namespace WindowChromeKit {

/// Column widths in points. Nothing enforces min <= ideal <= max.
struct ThreeColumnMetrics {
    double sidebarMin = 0;
    double sidebarIdeal = 0;
    double sidebarMax = 0;
    double contentMin = 0;
    double inspectorMin = 0;
    double inspectorIdeal = 0;
    double inspectorMax = 0;

    /// The one preset: 220, 250, 360, 360, 280, 340, 520.
    [[nodiscard]] static constexpr ThreeColumnMetrics catalog() { return {220, 250, 360, 360, 280, 340, 520}; }
    /// The content (or detail) column's ideal width: at least 480.
    [[nodiscard]] constexpr double contentIdeal() const { return std::max(contentMin, 480.0); }

    bool operator==(const ThreeColumnMetrics&) const = default;
};

}  // namespace WindowChromeKit
