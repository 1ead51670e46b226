/*
 * Prints one warning per distinct refusal to standard error, in the order first met.
 */
#include "DorvaleCLI/RefusedFolders.h"

#include "DorvaleCLI/Output.h"

#include "VarnCoreKit/PendingChanges.h"

#include <algorithm>

using namespace DorvaleCLI;

void RefusedFolders::warn(const std::vector<PlatformKit::FileError::Refusal>& refusedFolders)
{
    // A plain vector is enough here: std::find needs just equality, not an ordering or a hash.
    std::vector<PlatformKit::FileError::Refusal> told;
    for (const PlatformKit::FileError::Refusal& refusal : refusedFolders) {
        if (std::find(told.begin(), told.end(), refusal) != told.end()) {
            continue;  // found by two looks of one command: said once
        }
        told.push_back(refusal);
        Output::writeErrorLine(VarnCoreKit::PendingChanges::refusedFolderLine(PlatformKit::FileError(refusal).what()));
    }
}
