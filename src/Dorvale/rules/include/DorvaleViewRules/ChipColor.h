#pragma once

#include <string_view>

namespace DorvaleViewRules {

/// The colours the panes give chips and gate symbols; the view maps them to its palette.
enum class ChipColor { purple, orange, green, red, blue, secondary };

/// The name the views look a colour up by.
constexpr std::string_view chipColorName(ChipColor color)
{
    switch (color) {
    case ChipColor::purple:
        return "purple";
    case ChipColor::orange:
        return "orange";
    case ChipColor::green:
        return "green";
    case ChipColor::red:
        return "red";
    case ChipColor::blue:
        return "blue";
    case ChipColor::secondary:
        break;
    }
    return "secondary";
}

}  // namespace DorvaleViewRules
