#pragma once

#include <string>

namespace DeviceSignInKit {

/// Opens a web page in the user's browser.
class URLOpening {
public:
    virtual ~URLOpening() = default;
    /// Whether the page could be handed to the browser.
    virtual bool open(const std::string& url) = 0;
};

}  // namespace DeviceSignInKit
