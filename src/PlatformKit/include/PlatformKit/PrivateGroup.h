#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace PlatformKit {

/// What the user and group databases say about who is in a group: every user with the
/// group they start in, and the groups with the users they list by name.
struct AccountDatabase {
    struct User {
        std::string name;
        uid_t id = 0;
        gid_t group = 0;  ///< the primary group
        bool operator==(const User&) const = default;
    };
    struct Group {
        gid_t id = 0;
        std::vector<std::string> members;  ///< listed by name, besides those it is the primary group of
        bool operator==(const Group&) const = default;
    };
    std::vector<User> users;
    std::vector<Group> groups;
    bool operator==(const AccountDatabase&) const = default;
};

/// The system's users and the one group (left out when the system does not know it).
[[nodiscard]] AccountDatabase systemAccountsFor(gid_t group);

/// Whether no user but `user` and root can be in `group`, as a Debian user-private group
/// is: the group is known, has a member, and each member (listed, or starting in it) is
/// one of them. A name the database does not know counts as another user.
[[nodiscard]] bool isPrivateGroup(gid_t group, uid_t user, const AccountDatabase& accounts);

}  // namespace PlatformKit
