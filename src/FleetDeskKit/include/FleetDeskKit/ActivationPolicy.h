#pragma once

namespace FleetDeskKit {

/// The application's activation policies, numbered as the application object numbers
/// them. Here: regular = a taskbar entry; accessory = no taskbar entry (the window stays
/// shown); prohibited counts as accessory (nothing asks for it).
enum class ActivationPolicy { regular = 0, accessory = 1, prohibited = 2 };

/// True for accessory and prohibited: the shell shows no taskbar entry.
[[nodiscard]] constexpr bool hidesTaskbarEntry(ActivationPolicy policy)
{
    return policy != ActivationPolicy::regular;
}

}  // namespace FleetDeskKit
