#pragma once

#include "PlatformKit/Json.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The dock-presence policy file `<state root>/.tarko-app-state/fleet-desk.json`: read
/// afresh by every call, written atomically, and announced to every running fleet
/// application after a write to the primary location. `at` names another file; absent
/// means the default locations.
namespace FleetDeskKit::FleetDeskStore {

/// The notice a save to the primary location posts (a session-bus signal here).
inline constexpr std::string_view didChangeNotification = "net.kelvane.fleet-desk.didChange";

/// The policy record.
struct Flag {
    bool hideFleetDockIcons = false;                         ///< the switch; required in the file
    std::optional<std::vector<std::string>> dockBundleIds;  ///< absent: the default list applies

    /// The list, or the default list when absent (an empty list means no exceptions).
    [[nodiscard]] std::vector<std::string> resolvedDockBundleIds() const;
    /// The compact file form; the list is left out when absent.
    [[nodiscard]] PlatformKit::JsonValue toJson() const;
    /// Throws PlatformKit::JsonDecodeError for a missing or non-Boolean switch or a list
    /// that is not a list of texts.
    [[nodiscard]] static Flag fromJson(const nlohmann::json& json);

    bool operator==(const Flag&) const = default;
};

/// <home>/fleet-desk.json
[[nodiscard]] std::string flagURL(std::string_view home);
/// The password entry's home folder of the current user, else the process's home folder
/// (both through FleetDeskHookC's replaceable home candidates).
[[nodiscard]] std::string posixHome();
/// The primary location, from the environment and posixHome() as they are now.
[[nodiscard]] std::string primaryLocation();
/// The files `flag(std::nullopt)` tries, in order: the primary location, then the state
/// folder under the home folder when that is another file.
[[nodiscard]] std::vector<std::string> candidateFiles();

/// The first candidate that reads and decodes; for each other failure except a read
/// error of no particular kind, one line "fleet-desk: flag load failed: <reason>" on
/// standard error. Switch off and no list when none decodes. Never throws.
[[nodiscard]] Flag flag(const std::optional<std::string>& at = std::nullopt);
[[nodiscard]] bool isEnabled(const std::optional<std::string>& at = std::nullopt);

/// Writes the record compactly and atomically (parent folders created) to `at` or the
/// primary location, then posts the change notice when the target is the primary
/// location. Throws PlatformKit::FileError; the file then keeps its content and nothing
/// is posted.
void save(const Flag& flag, const std::optional<std::string>& at = std::nullopt);
/// Saves the switch with the current resolved list written out.
void setEnabled(bool enabled, const std::optional<std::string>& at = std::nullopt);
/// Saves the switch on with an empty list.
void hideAllFleet(const std::optional<std::string>& at = std::nullopt);
/// Adds the trimmed, lower-cased identifier to the allow list or removes it, and saves
/// the list sorted; an empty, non-fleet or hub identifier writes nothing.
void setDockAllowed(std::string_view bundleId, bool allowed, const std::optional<std::string>& at = std::nullopt);

}  // namespace FleetDeskKit::FleetDeskStore
