#pragma once

namespace DorvaleViewRules {

/// The colours the panes give chips and gate symbols; the view maps them to its palette.
enum class ChipColor { purple, orange, green, red, blue, secondary };

}  // namespace DorvaleViewRules
