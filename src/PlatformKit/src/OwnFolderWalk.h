#pragma once

#include "PlatformKit/UniqueFd.h"

#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

namespace PlatformKit::OwnFolderWalk {

/// What the walk found at the end of the path.
struct Reached {
    UniqueFd folder;          ///< opened O_RDONLY|O_DIRECTORY from its parent, no link followed
    struct stat info {};      ///< of that descriptor
    bool throughLink = false; ///< the path's last name is a link (of the user or root)
    bool created = false;     ///< made by this walk
};

/// Opens the folder a path names one name at a time from "/", each from the descriptor of
/// the one before, so what is judged is what is opened. On the way, every folder from the
/// home folder down (from "/" for a path outside it, and wherever a link leads) must belong
/// to the user or root with no other user able to write to it (see WriteAccess: a shared
/// group and an access list count; the sticky bit closes only a folder of root's outside
/// the home folder, such as the temporary folder), and a link is followed only when the
/// user or root owns it. The folder reached must belong to the user or root too; another
/// user's is refused before it is opened. With `createMode`, missing folders are made (the
/// last with that mode, the rest 0755, exactly, through the descriptor opened right
/// after); without it, a missing one ends the walk with nothing. Throws FileError
/// (refused) whose text names the path, the folder at fault and what to change, also when
/// a folder or link on the way cannot be looked at (what cannot be checked is not used).
/// With Last::holdsOurs the folder reached is judged as every folder on the way is, as
/// one that our files and folders are to lie in (the temporary folder): closed to others,
/// or root's sticky folder outside the home folder.
enum class Last { ours, holdsOurs };
[[nodiscard]] std::optional<Reached> open(const std::string& path, std::optional<mode_t> createMode,
                                          Last last = Last::ours);

}  // namespace PlatformKit::OwnFolderWalk
