#pragma once

#include "PlatformKit/FileSystem.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace VarnCoreKit {

class InstallationStore;

/// Every change of an installed tree notes itself in the support folder before it
/// touches the tree (InstallDestination), so what a killed program left is found in one
/// look, whichever product or application it was for.
namespace PendingChanges {

/// Finishes or undoes every noted change whose place no running change holds, and
/// removes what interrupted changes and downloads left, whatever product or application
/// they were for: in the support folder a note's or a store's ("installations.json",
/// "folders.json", "credentials.env") temporary copy whose lock is free (a store's also
/// beside the file the user's own link in its place leads to, in a folder
/// PlatformKit::openOwnFolder accepts, under the one name a save of it makes), and in its
/// "Downloads" every file whose change or download is over; beside each product's folder
/// in the registered install folders and each application directly inside a folder
/// searched for installed applications, a staging or backup folder of the user's of a
/// place no note names and no change holds (the place is held, which sweeps it); and in
/// the shared temporary folder only the entries of ours (owned by this user) that earlier
/// versions left there, and only where PlatformKit::openHoldingFolder takes the folder
/// (others cannot move our names there; temporaryFolderRefusal() says why not), not
/// listed again once a look there found nothing of ours. Only names exactly as the code
/// writes them are taken, links never followed. Used by every command that changes or
/// scans installs, before it looks.
/// `store` is the caller's installation store when it keeps one over the support folder's
/// "installations.json" (a completed change is recorded through it, so the caller sees
/// it). A change that cannot be put right is one warning line and waits for the next
/// command; the only throw is the FileError (refused) of a support folder that
/// PlatformKit::checkOwnFolder refuses, before anything is read.
/// An install or application folder is looked into and changed only as
/// PlatformKit::openOwnFolder accepts it, through the folder it opened; one it refuses
/// (itself or a folder on the way) is left untouched and said once, by the folder at
/// fault: why it was refused goes to `refusedFolders` when the caller says them itself,
/// else refusedFolderLine() of it to standard error.
/// With Reach::supportFolder only what lies in the support folder is looked at: the
/// notes, their temporary copies and "Downloads" (enough for a command that only reads
/// the stores, and cheap however full the shared temporary folder is).
enum class Reach { supportFolder, everywhere };
void settle(const std::string& supportFolder, InstallationStore* store = nullptr, Reach reach = Reach::everywhere,
            std::vector<PlatformKit::FileError::Refusal>* refusedFolders = nullptr);

/// Why the sweep leaves the shared temporary folder alone: the refusal of the verdict on
/// it (PlatformKit::openHoldingFolder), where others could rename any file of ours to a
/// leftover's name. None when it is swept, or when no folder is there.
[[nodiscard]] std::optional<PlatformKit::FileError::Refusal> temporaryFolderRefusal();

/// The line that says a refused install folder: "warning: <refusal>; nothing in it counts
/// as installed".
[[nodiscard]] std::string refusedFolderLine(std::string_view refusal);

}  // namespace PendingChanges

}  // namespace VarnCoreKit
