#pragma once

#include "PlatformKit/Unicode.h"

#include <string>
#include <string_view>

namespace CredentialPickerKit {

/// The form in which search words and card texts are matched: lower-cased, and composed
/// so that "é" typed as one character finds "é" stored as "e" and an accent.
[[nodiscard]] inline std::string searchFolded(std::string_view text)
{
    return PlatformKit::precomposed(PlatformKit::lowercased(text));
}

}  // namespace CredentialPickerKit
