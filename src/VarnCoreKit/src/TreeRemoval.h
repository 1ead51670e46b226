#pragma once

#include <filesystem>
#include <system_error>

namespace VarnCoreKit::TreeRemoval {

/// Removes the item at the path with everything inside it; a symbolic link is removed
/// itself, never followed. Folders unpacked without write permission would keep their
/// contents, so on a first failure their owner permissions are added and it tries once
/// more. `error` holds the failure of that second try; a missing item is no error.
void removeTree(const std::filesystem::path& path, std::error_code& error);

/// removeTree(), a failure only said on standard error as "warning: unzip <what> cleanup
/// failed: ..." (what is left is swept by the next install or removal).
void removeTreeOrWarn(const std::filesystem::path& path, const char* what);

}  // namespace VarnCoreKit::TreeRemoval
