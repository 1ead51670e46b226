#pragma once

#include "LeftoverSweep.h"

#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// Listing the shared temporary folder costs as much as a whole command when others keep
// many files there, and what the sweep looks for in it is only what earlier versions of
// ours left: nothing of ours is made there any more that a killed command could leave. So
// once a complete look found nothing of ours in a folder, no later look there would find
// anything either, however often others add and remove their own files; that look is
// remembered in the support folder, as an empty file named after the folder's device,
// inode and birth time (the birth time tells a new folder that got an old one's inode).
namespace VarnCoreKit::TemporaryFolderLook {

struct State {
    dev_t device = 0;
    ino_t inode = 0;
    std::int64_t born = 0;  ///< nanoseconds since 1970, 0 where the file system keeps none
};

/// The folder open at `folder` (a descriptor); none when it cannot be looked at.
[[nodiscard]] std::optional<State> stateOf(int folder);

/// A look that found nothing of ours was made in the folder `state` names.
/// `supportEntries`: the support folder's entries.
[[nodiscard]] bool isRememberedClean(const std::vector<LeftoverSweep::Entry>& supportEntries, const State& state);

/// After a complete look into the folder `state` names: remembers it when it found
/// nothing of ours (`clean`). What was remembered before goes, of any other folder: at most
/// one look is kept. Failures only mean the next command looks again.
void remember(const std::string& supportFolder, const std::vector<LeftoverSweep::Entry>& supportEntries,
              const State& state, bool clean);

}  // namespace VarnCoreKit::TemporaryFolderLook
