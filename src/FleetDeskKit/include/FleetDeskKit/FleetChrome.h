#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace FleetDeskKit {

/// The two ways a fleet application can present itself.
enum class FleetChrome { dock, menubar };

inline constexpr std::array<FleetChrome, 2> allFleetChromes = {FleetChrome::dock, FleetChrome::menubar};
/// The identity key under which the choice is kept.
inline constexpr std::string_view fleetChromeIdentityKey = "chrome";

/// "dock" or "menubar".
[[nodiscard]] std::string_view rawValue(FleetChrome chrome);
/// Exactly "dock" or "menubar"; absent otherwise.
[[nodiscard]] std::optional<FleetChrome> fleetChromeFromRaw(std::string_view raw);

}  // namespace FleetDeskKit
