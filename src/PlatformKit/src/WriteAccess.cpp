/*
 * Works out whether someone besides the user and root can write to an open file or folder, and
 * builds the shell command that would stop it. The mode bits are looked at first; the access list
 * is read only when the group write bit is set. Its entries are reduced to the owning group and
 * the named users and groups that matter, and these become chmod and setfacl parts of one remedy.
 */
#include "WriteAccess.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/PrivateGroup.h"
#include "PlatformKit/SystemError.h"

#include <acl/libacl.h>
#include <cerrno>
#include <grp.h>
#include <memory>
#include <pwd.h>
#include <sys/acl.h>
#include <unistd.h>
#include <vector>

using namespace PlatformKit;

namespace {

// Both the list and each entry's qualifier are allocated by libacl and must go back through
// acl_free.
struct AclFree {
    void operator()(void* object) const { ::acl_free(object); }
};

// Judged for the effective user, whose rights apply to file access. Write access for a private
// group lets in nobody new, so callers ignore it.
bool isSharedGroup(gid_t group)
{
    return !isPrivateGroup(group, ::geteuid(), *systemAccounts());
}

std::string userLabel(uid_t user)
{
    std::vector<char> buffer(16384);
    passwd entry {};
    passwd* found = nullptr;
    if (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
        // The name points into buffer, so it is copied into the result before the buffer goes. An
        // account that cannot be looked up is shown by its number, which setfacl accepts too.
        return found->pw_name;
    }
    return std::to_string(user);
}

std::string groupLabel(gid_t group)
{
    std::vector<char> buffer(16384);
    struct group entry {};
    struct group* found = nullptr;
    if (::getgrgid_r(group, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
        return found->gr_name;
    }
    return std::to_string(group);
}

// Who the access list lets write besides the owner.
struct Writers {
    bool owningGroup = false;
    std::vector<std::string> entries;  ///< as setfacl names them: u:<user>, g:<group>
};

// Collects first and judges after the loop, because the mask that limits the group entries and
// named users can come after them in the list.
Writers writersInAccessList(acl_t list)
{
    struct Named {
        bool isUser;
        unsigned id;
    };
    std::vector<Named> named;
    bool groupWrites = false;
    bool maskWrites = true;  // no mask: no named entry either
    acl_entry_t entry = nullptr;
    for (int which = ACL_FIRST_ENTRY; ::acl_get_entry(list, which, &entry) == 1; which = ACL_NEXT_ENTRY) {
        acl_tag_t tag = ACL_UNDEFINED_TAG;
        acl_permset_t permissions = nullptr;
        if (::acl_get_tag_type(entry, &tag) != 0 || ::acl_get_permset(entry, &permissions) != 0) {
            continue;
        }
        const bool writes = ::acl_get_perm(permissions, ACL_WRITE) == 1;
        if (tag == ACL_MASK) {
            maskWrites = writes;
        } else if (tag == ACL_GROUP_OBJ) {
            groupWrites = writes;
        } else if ((tag == ACL_USER || tag == ACL_GROUP) && writes) {
            const std::unique_ptr<void, AclFree> qualifier(::acl_get_qualifier(entry));
            if (qualifier) {
                const unsigned id = tag == ACL_USER ? *static_cast<uid_t*>(qualifier.get())
                                                    : *static_cast<gid_t*>(qualifier.get());
                named.push_back({tag == ACL_USER, id});
            }
        }
    }
    Writers writers;
    // The mask caps the owning group as well as the named entries. With "u:bob:rw" and a mask of
    // "r--", bob cannot write, so nothing is reported.
    if (!maskWrites) {
        return writers;
    }
    writers.owningGroup = groupWrites;
    for (const Named& entry : named) {
        // Entries for the current user and for root give nothing to an outsider and are left out.
        if (entry.isUser && entry.id != ::geteuid() && entry.id != 0) {
            writers.entries.push_back("u:" + userLabel(entry.id));
        } else if (!entry.isUser && isSharedGroup(entry.id)) {
            writers.entries.push_back("g:" + groupLabel(entry.id));
        }
    }
    return writers;
}

}  // namespace

// The remedy covers all the openings found at once. A mode of 0777 with a shared group and no
// named entries gives "chmod go-w <path>"; absence of a result means that neither the mode nor the
// list lets others write.
std::optional<std::string> WriteAccess::remedyForOthersWrite(int fd, const struct stat& info, const std::string& path,
                                                            const std::string& judgedFor)
{
    Writers writers;
    // With an access list the group bits are its mask: without their write, no entry writes.
    if ((info.st_mode & S_IWGRP) != 0) {
        // Through /proc: an O_PATH descriptor has no extended attributes of its own to read.
        const std::string byDescriptor = "/proc/self/fd/" + std::to_string(fd);
        const std::unique_ptr<struct __acl_ext, AclFree> list(::acl_get_file(byDescriptor.c_str(), ACL_TYPE_ACCESS));
        if (list) {
            // A file without an extended list still yields one, made by libacl from the mode bits,
            // so the owning group is found the same way in both cases.
            writers = writersInAccessList(list.get());
        } else if (errno == ENOTSUP) {
            writers.owningGroup = true;  // no access lists here: the mode says all
        } else {
            // Unread, an entry could let anyone in: what cannot be judged is not used.
            throw FileError({FileError::Refusal::Reason::uncheckable, judgedFor, path, errnoText(errno)});
        }
    }
    // Needs both: the entry must really grant write, and the group must have members who matter.
    const bool group = writers.owningGroup && isSharedGroup(info.st_gid);
    // The mask does not limit the class of others, so its mode bit can be taken directly.
    const bool others = (info.st_mode & S_IWOTH) != 0;
    std::string remedy;
    if (group || others) {
        remedy = std::string("chmod ") + (group ? "g" : "") + (others ? "o" : "") + "-w " + path;
    }
    if (!writers.entries.empty()) {
        // The separator appears only after a chmod part. With a writing group and entries for bob
        // and dev, the text is "chmod g-w <path>; setfacl -x u:bob,g:dev <path>".
        remedy += remedy.empty() ? "setfacl -x " : "; setfacl -x ";
        for (std::size_t index = 0; index < writers.entries.size(); ++index) {
            remedy += (index == 0 ? "" : ",") + writers.entries[index];
        }
        remedy += " " + path;
    }
    if (remedy.empty()) {
        return std::nullopt;
    }
    return remedy;
}
