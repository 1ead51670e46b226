#pragma once

#include "PlatformKit/Dates.h"

#include <string>

namespace DeviceSignInKit {

/// A pending device authorization: the codes, the confirmation pages and when to stop.
struct DeviceAccountAuthorization {
    std::string deviceCode{};
    std::string userCode{};
    std::string verificationURL{};
    std::string verificationCompleteURL{};  ///< the page with the user code filled in
    PlatformKit::TimePoint expiresAt{};
    double pollInterval = 1;  ///< seconds, at least 1

    bool operator==(const DeviceAccountAuthorization&) const = default;
};

}  // namespace DeviceSignInKit
