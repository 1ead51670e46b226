#pragma once

#include <string>
#include <vector>

namespace TestSupport {

/// A named entry of an access list: a user or a group by id, with rwx or r-x.
struct AccessEntry {
    enum class Kind { user, group };
    Kind kind = Kind::user;
    unsigned id = 0;
    bool writes = true;
};

/// Gives the file or folder an access list (as `setfacl -m` would) beside the owner, group
/// and others of its mode: the named entries and a mask of rwx, or of r-x when
/// `maskWrites` is false (the mode's group bits then show the mask). False when the file
/// system keeps no access lists; a test then has nothing to show.
[[nodiscard]] bool setAccessList(const std::string& path, const std::vector<AccessEntry>& named,
                                 bool maskWrites = true);

}  // namespace TestSupport
