#pragma once

#include <string>
#include <sys/types.h>

namespace VarnCoreKit::BeneathOpen {

/// open() of a path below the folder `root` (a descriptor) that follows no link on the
/// way or at its end and never leaves the folder; one component at a time where the
/// kernel lacks openat2. Answers the descriptor, -1 with errno set on failure.
int open(int root, const std::string& path, int flags, mode_t mode = 0);

}  // namespace VarnCoreKit::BeneathOpen
