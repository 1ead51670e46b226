#pragma once

#include <functional>
#include <string>

namespace DorvaleViewRules {

/// A localization key in, its text in the user's language out (the key itself when it
/// has none). The GUI passes its language manager's lookup; tests pass a table.
using TextLookup = std::function<std::string(const std::string& key)>;

}  // namespace DorvaleViewRules
