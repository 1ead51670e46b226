#include "PlatformKit/PrivateGroup.h"

#include <gtest/gtest.h>

#include <string>

using namespace PlatformKit;

// A group's write lets no one else in only when the group follows the user-private-group
// convention for the user or for root: the account's primary group, every entry with its
// number named as the account and listing no one else, no other account starting in it.
// Anything else counts as shared, however few the databases show in it: two entries with
// one number, or a directory service that does not list who starts in a group.
TEST(PrivateGroupTest, OnlyTheUsersOrRootsOwnGroupByTheConventionIsPrivate)
{
    constexpr uid_t alice = 1000;
    using User = AccountDatabase::User;
    using Group = AccountDatabase::Group;
    const std::vector<User> users = {{"root", 0, 0},      {"alice", alice, 1000}, {"bob", 1001, 1001},
                                     {"carol", 1002, 100}, {"toor", 0, 0},         {"dave", 1004, 2000}};
    const std::vector<Group> groups = {{"root", 0, {}}, {"alice", 1000, {}}, {"bob", 1001, {}}, {"users", 100, {}}};
    const struct {
        std::string name;
        gid_t group;
        std::vector<User> moreUsers;
        std::vector<Group> moreGroups;
        bool isPrivate;
    } cases[] = {
        {"alice's own group", 1000, {}, {}, true},
        {"root's own group", 0, {}, {}, true},
        {"alice's own group, listing her and root", 1000, {}, {{"alice", 1000, {"alice", "root"}}}, true},
        {"alice's own group, listing bob", 1000, {}, {{"alice", 1000, {"bob"}}}, false},
        {"alice's own group, listing a name no one has", 1000, {}, {{"alice", 1000, {"mallory"}}}, false},
        {"a second entry with her group's number, listing bob", 1000, {}, {{"staff", 1000, {"bob"}}}, false},
        {"a second entry with her group's number, listing no one", 1000, {}, {{"staff", 1000, {}}}, false},
        {"another account starting in her group", 1000, {{"mallory", 1005, 1000}}, {}, false},
        {"another group listing only alice", 2000, {}, {{"devs", 2000, {"alice"}}}, false},
        {"bob's own group", 1001, {}, {}, false},
        {"a group carol starts in", 100, {}, {}, false},
        {"a group the databases do not know", 4000, {}, {}, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        AccountDatabase accounts{users, groups};
        accounts.users.insert(accounts.users.end(), testCase.moreUsers.begin(), testCase.moreUsers.end());
        accounts.groups.insert(accounts.groups.end(), testCase.moreGroups.begin(), testCase.moreGroups.end());
        EXPECT_EQ(isPrivateGroup(testCase.group, alice, accounts), testCase.isPrivate);
    }

    // A directory service that lists neither alice nor who else starts in her primary
    // group: named otherwise than she is, it may hold anyone.
    const AccountDatabase unlisted{{{"root", 0, 0}, {"alice", alice, 100}}, {{"root", 0, {}}, {"users", 100, {}}}};
    EXPECT_FALSE(isPrivateGroup(100, alice, unlisted));
    // Two accounts of one name: each logs in with the groups that list it.
    const AccountDatabase twice{{{"alice", alice, 1000}, {"alice", 1003, 1003}}, {{"alice", 1000, {"alice"}}}};
    EXPECT_FALSE(isPrivateGroup(1000, alice, twice));
}
