#pragma once

#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace PlatformKit {

/// What the user and group databases say about who is in a group: every user with the
/// group they start in, and every group entry with its name and the users it lists.
struct AccountDatabase {
    struct User {
        std::string name;
        uid_t id = 0;
        gid_t group = 0;  ///< the primary group
        bool operator==(const User&) const = default;
    };
    struct Group {
        std::string name;
        gid_t id = 0;
        std::vector<std::string> members;  ///< listed by name, besides those it is the primary group of
        bool operator==(const Group&) const = default;
    };
    std::vector<User> users;
    std::vector<Group> groups;
    bool operator==(const AccountDatabase&) const = default;
};

/// The system's users as the database lists them, and the entries of the only groups
/// that can be private (the effective user's and root's primary groups); the accounts of
/// the user and root and those groups are looked up by number where the listing lacks
/// them (a directory service need not list them). Read once per process and kept: one command
/// judges many folders by one reading. Nothing when the listing fails part way, as
/// nothing can then be proven private.
[[nodiscard]] std::shared_ptr<const AccountDatabase> systemAccounts();

/// Whether no user but `user` and root can be in `group`: only a group that follows the
/// user-private-group convention for the user or for root, that is the primary group of
/// that account, every entry with its number named as the account and listing no one
/// else, and no other account starting in it. Any other group, however few the
/// databases show in it, may hold users they do not list.
[[nodiscard]] bool isPrivateGroup(gid_t group, uid_t user, const AccountDatabase& accounts);

}  // namespace PlatformKit
