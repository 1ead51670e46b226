#pragma once

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

namespace DorvaleCLITest {

/// The process's umask (and so the tool's) for the life of one scope.
struct UmaskGuard {
    explicit UmaskGuard(mode_t mask) : saved(::umask(mask)) {}
    ~UmaskGuard() { ::umask(saved); }
    UmaskGuard(const UmaskGuard&) = delete;
    UmaskGuard& operator=(const UmaskGuard&) = delete;
    mode_t saved;
};

/// The permission bits of what is at the path, a link itself not followed.
inline mode_t modeOf(const std::string& path)
{
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

}  // namespace DorvaleCLITest
