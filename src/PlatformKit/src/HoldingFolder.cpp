/*
 * Opens the folder at a path through OwnFolderWalk, returning a default UniqueFd when the walk
 * yields nothing.
 */
#include "PlatformKit/HoldingFolder.h"

#include "OwnFolderWalk.h"

#include <optional>

using namespace PlatformKit;

UniqueFd PlatformKit::openHoldingFolder(const std::string& path)
{
    std::optional<OwnFolderWalk::Reached> reached =
        OwnFolderWalk::open(path, std::nullopt, OwnFolderWalk::Last::holdsOurs);
    return reached ? std::move(reached->folder) : UniqueFd();
}
