/*
 * Flows items left to right into rows as tall as their tallest item. Measuring and placing repeat
 * the same wrapping rule, so both must change together or the reported height stops matching the
 * placement.
 */
#include "SettingsUIKit/FlowLayout.h"

#include <algorithm>

using namespace SettingsUIKit;

FlowLayout::Size FlowLayout::sizeThatFits(std::optional<double> proposedWidth, const std::vector<Size>& items) const
{
    const double maxWidth = proposedWidth.value_or(0);
    double x = 0;
    double y = 0;
    double rowHeight = 0;
    for (const Size& item : items) {
        // A row's first item stays even when too wide. With width 100, spacing 8 and two items 50
        // wide, the second would end at 58 + 50 = 108, so it wraps.
        if (x > 0 && x + item.width > maxWidth) {
            y += rowHeight + spacing;
            x = 0;
            rowHeight = 0;
        }
        rowHeight = std::max(rowHeight, item.height);
        x += item.width + spacing;
    }
    return {maxWidth, y + rowHeight};
}

std::vector<FlowLayout::Point> FlowLayout::placeSubviews(const Rect& bounds, const std::vector<Size>& items) const
{
    std::vector<Point> points;
    double x = bounds.x;
    double y = bounds.y;
    double rowHeight = 0;
    for (const Size& item : items) {
        if (x > bounds.x && x + item.width > bounds.x + bounds.width) {
            x = bounds.x;
            y += rowHeight + spacing;
            rowHeight = 0;
        }
        points.push_back({x, y});
        rowHeight = std::max(rowHeight, item.height);
        x += item.width + spacing;
    }
    return points;
}
