#include "PlatformKit/PrivateGroup.h"

#include <gtest/gtest.h>

#include <string>

using namespace PlatformKit;

// A group's write lets no one else in only when the databases prove that the user (or
// root) is all it holds, as a Debian user-private group does; anything else, an unknown
// group or a name no one has included, counts as shared.
TEST(PrivateGroupTest, OnlyAGroupOfTheUserAndRootAloneIsPrivate)
{
    constexpr uid_t alice = 1000;
    const std::vector<AccountDatabase::User> users = {
        {"root", 0, 0}, {"alice", alice, 1000}, {"bob", 1001, 1001}, {"carol", 1002, 100}, {"toor", 0, 0}};
    const struct {
        std::string name;
        AccountDatabase::Group group;
        bool isPrivate;
    } cases[] = {
        {"alice's own group, listing no one", {1000, {}}, true},
        {"alice's own group, listing her", {1000, {"alice"}}, true},
        {"alice's own group, listing root too", {1000, {"alice", "root"}}, true},
        {"alice's own group, listing bob", {1000, {"bob"}}, false},
        {"another group listing only alice", {2000, {"alice"}}, true},
        {"root's group", {0, {}}, true},
        {"a group listing alice and bob", {2000, {"alice", "bob"}}, false},
        {"bob's own group", {1001, {}}, false},
        {"a group carol starts in, listing alice", {100, {"alice"}}, false},
        {"a group listing a name no one has", {2000, {"alice", "mallory"}}, false},
        {"a group with no one in it", {3000, {}}, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(isPrivateGroup(testCase.group.id, alice, {users, {testCase.group}}), testCase.isPrivate);
    }
    EXPECT_FALSE(isPrivateGroup(1000, alice, {users, {}})) << "a group the database does not know";

    // Two accounts of one name: each logs in with the groups that list it.
    const AccountDatabase twice{{{"alice", alice, 1000}, {"alice", 1003, 1003}}, {{2000, {"alice"}}}};
    EXPECT_FALSE(isPrivateGroup(2000, alice, twice));
}
