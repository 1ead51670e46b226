#pragma once

#include "DorvaleViewRules/TextLookup.h"

#include "PlatformKit/FileSystem.h"

#include <string>
#include <vector>

/// A refused folder told in the user's language: the same facts as the core's English
/// text (the folder, why, what to change), the paths as they are.
namespace DorvaleViewRules::Refusal {

[[nodiscard]] std::string text(const PlatformKit::FileError::Refusal& refusal, const TextLookup& lookup);

/// The refused install folders as a product list tells them: each refusal and that
/// nothing in that folder counts as installed, in English the command-line tool's warning
/// word for word (without its "warning: "); several folders in one line, joined by " | ".
[[nodiscard]] std::string installFoldersText(const std::vector<PlatformKit::FileError::Refusal>& refusals,
                                             const TextLookup& lookup);

}  // namespace DorvaleViewRules::Refusal
