#pragma once

#include <string_view>

/// Who belongs to the fleet and who is the hub; identifiers in any letter case.
namespace FleetDeskKit::FleetDeskIdentity {

/// The lower-cased identifier begins with "net.kelvane." or "com.brenmoor.".
[[nodiscard]] bool isFleet(std::string_view bundleId);
/// The lower-cased identifier contains "quorvel-bar" or "quorvelbar".
[[nodiscard]] bool isHub(std::string_view bundleId);

}  // namespace FleetDeskKit::FleetDeskIdentity
