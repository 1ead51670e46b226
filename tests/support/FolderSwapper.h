#pragma once

#include "PlatformKit/UniqueFd.h"

#include <cstddef>
#include <string>
#include <sys/types.h>
#include <vector>

namespace TestSupport {

/// Another user swapping two names in a folder over and over, as one who may write there
/// would to change what a path leads to between its check and its use. A child process
/// drops to `user` with `groups` (root only) and exchanges the names atomically, with a
/// short pause after each swap, until the swapper ends.
class FolderSwapper final {
public:
    FolderSwapper(const std::string& folder, std::string first, std::string second, uid_t user,
                  std::vector<gid_t> groups);
    ~FolderSwapper();
    FolderSwapper(const FolderSwapper&) = delete;
    FolderSwapper& operator=(const FolderSwapper&) = delete;

    /// Waits for the next swap: false when the user cannot swap (the child ended).
    [[nodiscard]] bool swapsNow();
    /// How many swaps were made since the last call (counting stops at a pipe's worth).
    [[nodiscard]] std::size_t swapsSinceAsked();

private:
    pid_t m_child = -1;
    PlatformKit::UniqueFd m_swaps;  ///< a byte for each swap, written by the child
};

}  // namespace TestSupport
