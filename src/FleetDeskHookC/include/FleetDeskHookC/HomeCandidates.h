#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The home folders where the hook's reader looks for the policy file, and the reader
/// itself as a pure function of them.
namespace FleetDeskHookC {

struct HomeCandidates {
    std::optional<std::string> passwordDatabase;  ///< the current user id's entry
    std::optional<std::string> process;           ///< the platform's home folder of the process
    std::optional<std::string> environment;       ///< HOME

    bool operator==(const HomeCandidates&) const = default;
};

using HomeCandidatesProvider = HomeCandidates (*)();

/// The candidates as the system gives them.
[[nodiscard]] HomeCandidates systemHomeCandidates();
/// The candidates of the current provider (the system's unless replaced).
[[nodiscard]] HomeCandidates homeCandidates();
/// Replaces the provider for the whole process (tests never let the reader see the real
/// home); nullptr restores the system's. Safe from any thread.
void setHomeCandidatesProvider(HomeCandidatesProvider provider);

/// The candidate folders in order, duplicates kept: the password entry when there is
/// one, then the process's home and HOME when not empty.
[[nodiscard]] std::vector<std::string> orderedCandidates(const HomeCandidates& candidates);

/// The hook's reader: the first candidate whose policy file reads as a JSON object
/// decides; the switch may be a true Boolean or a non-zero number; the identifier (any
/// letter case) is forced unless it is empty, the hub, outside the fleet, or on the
/// object's allow list (the default one when the object has no list). False when no
/// candidate decides. Never throws.
[[nodiscard]] bool shouldForceAccessory(const HomeCandidates& candidates, std::string_view bundleIdentifier);

/// The running program's bundle identifier; empty when it has none.
[[nodiscard]] std::string mainBundleIdentifier();

}  // namespace FleetDeskHookC
