#include "PlatformKit/PrivateGroup.h"

#include <algorithm>
#include <cerrno>
#include <grp.h>
#include <mutex>
#include <optional>
#include <pwd.h>
#include <unistd.h>
#include <vector>

using namespace PlatformKit;

namespace {

AccountDatabase::User userOf(const passwd& entry)
{
    return {entry.pw_name, entry.pw_uid, entry.pw_gid};
}

AccountDatabase::Group groupOf(const group& entry)
{
    AccountDatabase::Group known{entry.gr_name, entry.gr_gid, {}};
    for (char** member = entry.gr_mem; member != nullptr && *member != nullptr; ++member) {
        known.members.emplace_back(*member);
    }
    return known;
}

// Every entry a database lists through `next` (getpwent_r or getgrent_r) that `wanted`
// keeps; nothing when the listing fails part way, since a missed entry could make a shared
// group look private.
template <class Entry, class Record, class Wanted>
std::optional<std::vector<Record>> listed(int (*next)(Entry*, char*, std::size_t, Entry**),
                                          Record (*record)(const Entry&), Wanted wanted)
{
    std::vector<Record> records;
    std::vector<char> buffer(16384);
    while (true) {
        Entry entry {};
        Entry* found = nullptr;
        const int error = next(&entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (error == ENOENT || (error == 0 && found == nullptr)) {
            return records;
        }
        if (error != 0) {
            return std::nullopt;
        }
        if (wanted(*found)) {
            records.push_back(record(*found));
        }
    }
}

// One entry looked up by number through `lookUp` (getpwuid_r or getgrgid_r).
template <class Entry, class Id, class Record>
std::optional<Record> lookedUp(int (*lookUp)(Id, Entry*, char*, std::size_t, Entry**), Id id,
                               Record (*record)(const Entry&))
{
    std::vector<char> buffer(16384);
    while (true) {
        Entry entry {};
        Entry* found = nullptr;
        const int error = lookUp(id, &entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (error != 0 || found == nullptr) {
            return std::nullopt;
        }
        return record(*found);
    }
}

template <class Record>
void addOnce(std::vector<Record>& records, const std::optional<Record>& record)
{
    if (record && std::find(records.begin(), records.end(), *record) == records.end()) {
        records.push_back(*record);
    }
}

template <class Record, class Id>
std::optional<Record> listedRecord(const std::vector<Record>& records, Id id)
{
    const auto found = std::find_if(records.begin(), records.end(), [id](const Record& record) { return record.id == id; });
    return found == records.end() ? std::nullopt : std::optional<Record>(*found);
}

// The user's or root's account: listed, or asked for by number where the listing lacks it
// (a directory service may list no one; each question walks a file database again).
std::optional<AccountDatabase::User> accountOf(uid_t id, std::vector<AccountDatabase::User>& users)
{
    std::optional<AccountDatabase::User> account = listedRecord(users, id);
    if (!account) {
        account = lookedUp(&::getpwuid_r, id, &userOf);
        addOnce(users, account);
    }
    return account;
}

AccountDatabase readSystemAccounts(uid_t user)
{
    ::setpwent();
    std::optional<std::vector<AccountDatabase::User>> users =
        listed(&::getpwent_r, &userOf, [](const passwd&) { return true; });
    ::endpwent();
    if (!users) {
        return {};
    }
    // Only the user's and root's primary groups can be private: the entries of other
    // numbers are passed over unread, which keeps a database of many groups cheap.
    std::vector<gid_t> candidates;
    for (const uid_t id : {user, uid_t{0}}) {
        if (const std::optional<AccountDatabase::User> account = accountOf(id, *users)) {
            candidates.push_back(account->group);
        }
    }
    const auto isCandidate = [&candidates](gid_t id) {
        return std::find(candidates.begin(), candidates.end(), id) != candidates.end();
    };
    ::setgrent();
    std::optional<std::vector<AccountDatabase::Group>> groups =
        listed(&::getgrent_r, &groupOf, [&isCandidate](const group& entry) { return isCandidate(entry.gr_gid); });
    ::endgrent();
    if (!groups) {
        return {};
    }
    for (const gid_t id : candidates) {
        if (!listedRecord(*groups, id)) {
            addOnce(*groups, lookedUp(&::getgrgid_r, id, &groupOf));
        }
    }
    return AccountDatabase{std::move(*users), std::move(*groups)};
}

bool isUserOrRoot(uid_t id, uid_t user)
{
    return id == user || id == 0;
}

// A name a group lists lets in every account of that name.
bool namesOnlyUserOrRoot(const std::string& name, uid_t user, const AccountDatabase& accounts)
{
    bool known = false;
    for (const AccountDatabase::User& account : accounts.users) {
        if (account.name == name) {
            if (!isUserOrRoot(account.id, user)) {
                return false;
            }
            known = true;
        }
    }
    return known;  // a name no one has may be someone the databases do not list
}

bool isPrivateGroupOf(const AccountDatabase::User& owner, gid_t group, uid_t user, const AccountDatabase& accounts)
{
    if (owner.group != group) {
        return false;
    }
    bool named = false;
    for (const AccountDatabase::Group& entry : accounts.groups) {
        if (entry.id != group) {
            continue;
        }
        // A second entry with the number under another name is another group in all but number.
        if (entry.name != owner.name) {
            return false;
        }
        for (const std::string& member : entry.members) {
            if (!namesOnlyUserOrRoot(member, user, accounts)) {
                return false;
            }
        }
        named = true;
    }
    return named
           && std::none_of(accounts.users.begin(), accounts.users.end(),
                           [group, user](const AccountDatabase::User& account) {
                               return account.group == group && !isUserOrRoot(account.id, user);
                           });
}

}  // namespace

std::shared_ptr<const AccountDatabase> PlatformKit::systemAccounts()
{
    // Kept for the process: a database of many thousand accounts read again for each
    // folder judged would cost a command more than its work. A child that changed its
    // user reads its own.
    static std::mutex lock;
    static std::shared_ptr<const AccountDatabase> read;
    static uid_t readFor = 0;
    const std::lock_guard guard(lock);
    const uid_t user = ::geteuid();
    if (!read || readFor != user) {
        read = std::make_shared<const AccountDatabase>(readSystemAccounts(user));
        readFor = user;
    }
    return read;
}

bool PlatformKit::isPrivateGroup(gid_t group, uid_t user, const AccountDatabase& accounts)
{
    return std::any_of(accounts.users.begin(), accounts.users.end(), [&](const AccountDatabase::User& account) {
        return isUserOrRoot(account.id, user) && isPrivateGroupOf(account, group, user, accounts);
    });
}
