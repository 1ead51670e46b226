#pragma once

#include <string>
#include <string_view>

/// Whether a built application bundle is able to leave the taskbar.
namespace FleetDeskKit::FleetDeskHideBuild {

/// The names of the hook's two routines as they appear in a built executable.
inline constexpr std::string_view hookSymbol = "FleetDeskShouldForceAccessory";
inline constexpr std::string_view ctorSymbol = "fleet_desk_ctor";

/// True when Contents/Info.plist has a truthy LSUIElement, or when a file directly in
/// Contents/MacOS carries one of the two routine names; false when Contents/MacOS
/// cannot be listed.
[[nodiscard]] bool canHideDockIcon(const std::string& bundlePath);

}  // namespace FleetDeskKit::FleetDeskHideBuild
