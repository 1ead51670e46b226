#pragma once

#include <functional>
#include <string>

namespace PlatformKit {

/// What a tree walk does after visiting an entry.
enum class WalkStep {
    descend,       ///< go on, into the entry when it is a folder
    skipChildren,  ///< go on, but not into this folder
    stop,          ///< end the walk
};

/// Visits every entry below `root`, depth first, each folder's entries in the order the
/// system lists them, with the entry's path (`root` joined with the relative path) and
/// whether it is a folder. Symbolic links are never followed (a link is not a folder
/// here). A folder that cannot be listed, or whose listing breaks off, is left (or left
/// early) and the walk carries on with the next entry. Returns false when `root` itself
/// cannot be listed, true otherwise.
bool walkTree(const std::string& root, const std::function<WalkStep(const std::string& path, bool isFolder)>& visit);

}  // namespace PlatformKit
