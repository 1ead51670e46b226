#pragma once

#include "LeftoverSweep.h"

#include <chrono>
#include <ctime>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// Listing the shared temporary folder costs as much as a whole command when others keep
// many files there, and what the sweep looks for in it (what earlier versions and killed
// downloads of ours left) is rarely there. So a complete look that found nothing of ours
// is remembered in the support folder, as an empty file named after the folder's device,
// inode and change time. The change time moves whenever an entry is added, removed or
// renamed there, and no one can set it back, so while all three stay the same a new look
// would find nothing either and is skipped.
namespace VarnCoreKit::TemporaryFolderLook {

struct State {
    dev_t device = 0;
    ino_t inode = 0;
    timespec changed{};
};

/// The folder as it is now (a link to it followed, as a listing follows it); none when it
/// cannot be looked at.
[[nodiscard]] std::optional<State> stateOf(const std::string& folder);

/// A look that found nothing of ours was made while the folder was in `state`.
/// `supportEntries`: the support folder's entries.
[[nodiscard]] bool isRememberedClean(const std::vector<LeftoverSweep::Entry>& supportEntries, const State& state);

/// After a look that started at `started` with the folder in `before`: remembers it as
/// clean when `clean`, the folder is still in that state, and its change time lies far
/// enough before `started` that no change made since can carry the same time (a file
/// system's clock ticks coarsely). What was remembered before goes, of this folder's
/// earlier states and of any other folder: at most one look is kept. Failures only mean
/// the next command looks again.
void remember(const std::string& supportFolder, const std::vector<LeftoverSweep::Entry>& supportEntries,
              const std::string& folder, const State& before, std::chrono::system_clock::time_point started,
              bool clean);

}  // namespace VarnCoreKit::TemporaryFolderLook
