#pragma once

#include "PlatformKit/Environment.h"

#include <string_view>

/// The developer switch: the fleet and validation tools are offered only when it is on.
namespace DorvaleCore::DorvaleDeveloperGate {

inline constexpr std::string_view deniedHint = "함대·검증은 개발자 전용이다. VARN_DEV=1 을 켜거나 Ordwin 를 쓴다";

/// VARN_DEV, lower-cased and not trimmed, is "1", "true", "yes" or "on".
[[nodiscard]] bool isEnabled(const PlatformKit::EnvironmentMap& env);

}  // namespace DorvaleCore::DorvaleDeveloperGate
