#pragma once

#include "PlatformKit/FileSystem.h"

#include <functional>
#include <string>

/// A refused folder told in the user's language: the same facts as PlatformKit's English
/// text (the folder, why, what to change), the paths as they are. The doctor and the
/// window's view rules say refusals through it.
namespace DorvaleCore::RefusalText {

/// A localization key in, its text in the user's language out (the key itself when it
/// has none).
using Lookup = std::function<std::string(const std::string& key)>;

[[nodiscard]] std::string text(const PlatformKit::FileError::Refusal& refusal, const Lookup& lookup);

}  // namespace DorvaleCore::RefusalText
