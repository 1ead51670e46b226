#pragma once

#include "DorvaleViewRules/TextLookup.h"

#include "PlatformKit/FileSystem.h"

#include <string>

/// A refused folder told in the user's language: the same facts as the core's English
/// text (the folder, why, what to change), the paths as they are.
namespace DorvaleViewRules::Refusal {

[[nodiscard]] std::string text(const PlatformKit::FileError::Refusal& refusal, const TextLookup& lookup);

}  // namespace DorvaleViewRules::Refusal
