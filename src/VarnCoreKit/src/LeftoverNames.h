#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The names of what our changes and downloads leave for a moment, and the one way each is
// recognised: a sweep takes an entry only when its name is exactly one the code writes
// (its prefix, the product id or destination where it has one, a new UUID as
// PlatformKit::newUuidString writes it, its ending). A look-alike name (another case,
// no UUID, a suffix more) is never ours, whatever its age.
//
// Beside a destination: ".unzip-<name>-<UUID>" (a staged new tree, or an old one on its
// way out) and ".backup-<name>-<UUID>" (an old tree moved aside while a new one moves
// in), where <name> is the destination's last component, so one destination's sweep never
// takes another's.
namespace VarnCoreKit::LeftoverNames {

[[nodiscard]] std::string staging(std::string_view destinationName);
[[nodiscard]] std::string backup(std::string_view destinationName);

[[nodiscard]] bool isStagingOf(std::string_view entry, std::string_view destinationName);
[[nodiscard]] bool isBackupOf(std::string_view entry, std::string_view destinationName);

/// The destination name of a staging or backup name (".unzip-<name>-<UUID>",
/// ".backup-<name>-<UUID>"); empty for any other name.
[[nodiscard]] std::string_view destinationOf(std::string_view entry);

/// "varn-bundle-<product id>-<UUID>.zip": a store bundle downloaded to the temporary folder.
[[nodiscard]] std::string downloadedBundle(std::int64_t productId);
/// That name, or "varn-install-<folder UUID>-<product folder>.zip" of earlier versions.
[[nodiscard]] bool isDownloadedBundle(std::string_view entry);

/// "fennex-<product id>-<UUID>.zip": a feed install's archive (HeldArchive).
[[nodiscard]] std::string feedArchive(std::int64_t productId);
/// "host-fennex-<UUID>.zip": a host-application replacement's archive (HeldArchive).
[[nodiscard]] std::string hostArchive();
[[nodiscard]] bool isHeldArchive(std::string_view entry);

/// "host-fennex-<UUID>", the working folder earlier versions of the host-application
/// replacement left in the temporary folder.
[[nodiscard]] bool isEarlierHostWork(std::string_view entry);
/// ".host-fennex-<UUID>", the one they left beside the application.
[[nodiscard]] bool isEarlierHostWorkBeside(std::string_view entry);

/// The temporary sibling PlatformKit::writeFileAtomically writes before its rename:
/// ".<file name>.tmp-" and ten letters or digits.
[[nodiscard]] bool isTemporaryCopyOf(std::string_view entry, std::string_view fileName);

/// A place's key as InstallDestination derives it: "<folder UUID>-<product folder>" or
/// "path-" and 16 lower-case hex digits.
[[nodiscard]] bool isPlaceKey(std::string_view key);

/// The product id of a product's folder name, "<id>" or "<id>-<name>" (ProgramSlug),
/// the id written as std::to_string writes it; absent for any other name.
[[nodiscard]] std::optional<std::int64_t> productOfSlug(std::string_view slug);

}  // namespace VarnCoreKit::LeftoverNames
