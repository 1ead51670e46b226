#pragma once

#include <optional>
#include <string>
#include <sys/stat.h>

namespace PlatformKit::WriteAccess {

/// What lets a user other than ours and root change the file or folder that `fd` (any
/// descriptor, O_PATH too) refers to, `info` being its fstat: the write bit of others, that
/// of its group unless the group is the user's or root's private one, or an access-list
/// entry that gives another user or such a group write (the mask letting it). The sticky
/// bit does not count: it keeps others from moving our names, not from adding theirs.
/// Absent when closed; else what closes it ("chmod g-w <path>", "setfacl -x u:bob <path>",
/// ...). Throws FileError (refused: `judgedFor` cannot be checked) when the access list
/// cannot be read.
[[nodiscard]] std::optional<std::string> remedyForOthersWrite(int fd, const struct stat& info, const std::string& path,
                                                            const std::string& judgedFor);

}  // namespace PlatformKit::WriteAccess
