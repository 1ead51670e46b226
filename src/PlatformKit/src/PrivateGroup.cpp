#include "PlatformKit/PrivateGroup.h"

#include <algorithm>
#include <cerrno>
#include <grp.h>
#include <mutex>
#include <optional>
#include <pwd.h>
#include <vector>

using namespace PlatformKit;

namespace {

// getpwent walks one list shared by the whole process: two walks at once would each see
// part of it, and a user missed could make a shared group look private.
std::mutex& passwordWalkLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<AccountDatabase::User> systemUsers()
{
    const std::lock_guard guard(passwordWalkLock());
    std::vector<AccountDatabase::User> users;
    std::vector<char> buffer(16384);
    ::setpwent();
    while (true) {
        passwd entry {};
        passwd* found = nullptr;
        const int error = ::getpwent_r(&entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (error != 0 || found == nullptr) {
            break;
        }
        users.push_back({found->pw_name, found->pw_uid, found->pw_gid});
    }
    ::endpwent();
    return users;
}

}  // namespace

AccountDatabase PlatformKit::systemAccountsFor(gid_t group)
{
    AccountDatabase accounts;
    accounts.users = systemUsers();
    std::vector<char> buffer(16384);
    while (true) {
        struct group entry {};
        struct group* found = nullptr;
        const int error = ::getgrgid_r(group, &entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (error == 0 && found != nullptr) {
            AccountDatabase::Group known{found->gr_gid, {}};
            for (char** member = found->gr_mem; member != nullptr && *member != nullptr; ++member) {
                known.members.emplace_back(*member);
            }
            accounts.groups.push_back(std::move(known));
        }
        return accounts;
    }
}

bool PlatformKit::isPrivateGroup(gid_t group, uid_t user, const AccountDatabase& accounts)
{
    const auto known = std::find_if(accounts.groups.begin(), accounts.groups.end(),
                                     [group](const AccountDatabase::Group& entry) { return entry.id == group; });
    if (known == accounts.groups.end()) {
        return false;
    }
    // How many accounts match, or nothing when one of them is another user.
    const auto ofUserOrRoot = [&accounts, user](const auto& matches) -> std::optional<std::size_t> {
        std::size_t count = 0;
        for (const AccountDatabase::User& account : accounts.users) {
            if (!matches(account)) {
                continue;
            }
            if (account.id != user && account.id != 0) {
                return std::nullopt;
            }
            ++count;
        }
        return count;
    };
    const std::optional<std::size_t> starting
        = ofUserOrRoot([group](const AccountDatabase::User& account) { return account.group == group; });
    if (!starting) {
        return false;
    }
    for (const std::string& name : known->members) {
        // Every account of that name logs in with the group.
        const std::optional<std::size_t> named
            = ofUserOrRoot([&name](const AccountDatabase::User& account) { return account.name == name; });
        if (!named || *named == 0) {
            return false;
        }
    }
    return *starting > 0 || !known->members.empty();
}
