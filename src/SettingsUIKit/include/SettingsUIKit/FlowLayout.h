#pragma once

#include <optional>
#include <vector>

namespace SettingsUIKit {

/// A wrapping row layout: items at their ideal size, left to right, a new row when the
/// next item would pass the right edge (an item alone on its row is never shrunk).
struct FlowLayout {
    struct Size {
        double width = 0;
        double height = 0;
        bool operator==(const Size&) const = default;
    };
    struct Point {
        double x = 0;
        double y = 0;
        bool operator==(const Point&) const = default;
    };
    struct Rect {
        double x = 0;
        double y = 0;
        double width = 0;
        double height = 0;
    };

    double spacing = 0;  ///< between two items of a row and between two rows

    /// The size asked for: the proposed width (0 when the proposal leaves it open) and
    /// the height of all rows.
    [[nodiscard]] Size sizeThatFits(std::optional<double> proposedWidth, const std::vector<Size>& items) const;
    /// Each item's top-leading corner inside the granted bounds.
    [[nodiscard]] std::vector<Point> placeSubviews(const Rect& bounds, const std::vector<Size>& items) const;
};

}  // namespace SettingsUIKit
