#pragma once

#include "PlatformKit/FileSystem.h"

#include <vector>

/// Kept out of Output, which the entry links: the line's wording is the store side's
/// (VarnCoreKit::PendingChanges::refusedFolderLine), and the entry loads nothing of it.
namespace DorvaleCLI::RefusedFolders {

/// The one line of each refused install folder, "warning: <refusal>; nothing in it counts
/// as installed", on standard error, each refusal once: every command that reads the
/// folders tells it alike.
void warn(const std::vector<PlatformKit::FileError::Refusal>& refusedFolders);

}  // namespace DorvaleCLI::RefusedFolders
