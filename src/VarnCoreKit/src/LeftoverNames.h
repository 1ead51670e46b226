#pragma once

#include <string>
#include <string_view>

// The names of the trees an install or removal keeps beside its destination for a moment:
// ".unzip-<name>-<UUID>" (a staged new tree, or an old one on its way out) and
// ".backup-<name>-<UUID>" (an old tree moved aside while a new one moves in), where
// <name> is the destination's last component. Only names of exactly this form are ever
// swept, so one destination's sweep never takes another's.
namespace VarnCoreKit::LeftoverNames {

[[nodiscard]] std::string staging(std::string_view destinationName);
[[nodiscard]] std::string backup(std::string_view destinationName);

[[nodiscard]] bool isStagingOf(std::string_view entry, std::string_view destinationName);
[[nodiscard]] bool isBackupOf(std::string_view entry, std::string_view destinationName);

/// Canonical UUID text, 8-4-4-4-12 hex digits of either case.
[[nodiscard]] bool isUuid(std::string_view text);

}  // namespace VarnCoreKit::LeftoverNames
