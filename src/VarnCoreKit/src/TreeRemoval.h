#pragma once

#include <filesystem>

namespace VarnCoreKit::TreeRemoval {

/// PlatformKit::removeTree(), a failure only said on standard error as "warning: unzip
/// <what> cleanup failed: ..." (what is left is swept by the next install or removal).
void removeTreeOrWarn(const std::filesystem::path& path, const char* what);

}  // namespace VarnCoreKit::TreeRemoval
