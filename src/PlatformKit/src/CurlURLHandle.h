#pragma once

#include "PlatformKit/URL.h"

namespace PlatformKit {

/// The parse a URL holds, for handing to a transfer; valid while `url` lives.
[[nodiscard]] Curl_URL* curlHandle(const URL& url);

}  // namespace PlatformKit
