#pragma once

#include "PlatformKit/UniqueFd.h"

#include <string>

namespace PlatformKit {

/// A folder that others may share and that files and folders of ours are to lie in (the
/// temporary folder), opened as judged: the way there as ensureOwnFolder judges it, and the
/// folder itself by the rule every folder on that way meets. It must belong to the user
/// or root and be closed to others, or be root's with the sticky bit outside the home
/// folder (as /tmp: others add names there but cannot move or remove ours). Throws
/// FileError (refused) otherwise, or when it cannot be checked; invalid when nothing is
/// there. What is done through it is done in the folder that was judged.
[[nodiscard]] UniqueFd openHoldingFolder(const std::string& path);

}  // namespace PlatformKit
