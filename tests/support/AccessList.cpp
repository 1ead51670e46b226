/*
 * Builds the binary value of a POSIX access list and stores it on a path with a single setxattr
 * call. The owner, group and others entries come from the path's present mode, the mask from the
 * caller's flag, and the named entries are appended behind them. The list is then sorted and
 * copied after its version into one flat buffer.
 */
#include "AccessList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace {

// The kernel's form of system.posix_acl_access: a version, then entries sorted by tag and id.
struct StoredEntry {
    std::uint16_t tag;
    std::uint16_t permissions;
    std::uint32_t id;
};

constexpr std::uint32_t storedVersion = 2;
constexpr std::uint16_t userObject = 0x01;
constexpr std::uint16_t namedUser = 0x02;
constexpr std::uint16_t groupObject = 0x04;
constexpr std::uint16_t namedGroup = 0x08;
constexpr std::uint16_t mask = 0x10;
constexpr std::uint16_t other = 0x20;
constexpr std::uint32_t noId = 0xffffffff;

}  // namespace

bool TestSupport::setAccessList(const std::string& path, const std::vector<AccessEntry>& named, bool maskWrites)
{
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    // Takes one octal digit of the mode: for 0640, shift 6 gives 6, shift 3 gives 4 and shift 0
    // gives 0.
    const auto bits = [&info](int shift) { return static_cast<std::uint16_t>((info.st_mode >> shift) & 7); };
    std::vector<StoredEntry> entries = {{userObject, bits(6), noId},
                                        {groupObject, bits(3), noId},
                                        {mask, static_cast<std::uint16_t>(maskWrites ? 7 : 5), noId},
                                        {other, bits(0), noId}};
    for (const AccessEntry& entry : named) {
        entries.push_back({entry.kind == AccessEntry::Kind::user ? namedUser : namedGroup,
                           static_cast<std::uint16_t>(entry.writes ? 7 : 5), entry.id});
    }
    std::sort(entries.begin(), entries.end(), [](const StoredEntry& left, const StoredEntry& right) {
        return left.tag != right.tag ? left.tag < right.tag : left.id < right.id;
    });
    // Four bytes of version plus eight for each entry: one named entry makes five entries, so 44
    // bytes.
    std::vector<char> stored(sizeof storedVersion + entries.size() * sizeof(StoredEntry));
    std::memcpy(stored.data(), &storedVersion, sizeof storedVersion);
    std::memcpy(stored.data() + sizeof storedVersion, entries.data(), entries.size() * sizeof(StoredEntry));
    if (::setxattr(path.c_str(), "system.posix_acl_access", stored.data(), stored.size(), 0) != 0) {
        // Only ENOTSUP passes without failing the test; with another error the caller gets false
        // and a recorded failure.
        EXPECT_EQ(errno, ENOTSUP) << path << ": " << std::strerror(errno);
        return false;
    }
    return true;
}
