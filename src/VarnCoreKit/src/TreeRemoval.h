#pragma once

#include <filesystem>
#include <string>

namespace VarnCoreKit::TreeRemoval {

/// Removes the folder and everything in it on all cores (a link there is removed, not
/// followed; nothing outside the folder is touched), falling back on
/// PlatformKit::removeTree() where that fails; a failure is only said on standard error as
/// "warning: unzip <what> cleanup failed: ..." (what is left is swept by the next install
/// or removal).
void removeTreeOrWarn(const std::filesystem::path& path, const char* what);

/// As above for the entry `name` of the open folder `folder`, reached through the
/// descriptor: a name that is no single entry of the folder is left alone.
void removeTreeOrWarn(int folder, const std::string& name, const char* what);

}  // namespace VarnCoreKit::TreeRemoval
