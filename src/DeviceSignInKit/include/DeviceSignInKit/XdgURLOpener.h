#pragma once

#include "DeviceSignInKit/URLOpening.h"

#include "PlatformKit/Workspace.h"

namespace DeviceSignInKit {

/// Opens pages with the desktop's default browser through the Workspace seam.
class XdgURLOpener final : public URLOpening {
public:
    /// Bounds the wait for the desktop's opener, which may linger while the browser starts.
    static constexpr double timeout = 10;

    /// `workspace` must outlive the opener.
    explicit XdgURLOpener(PlatformKit::Workspace& workspace);

    bool open(const std::string& url) override;

private:
    PlatformKit::Workspace& m_workspace;
};

}  // namespace DeviceSignInKit
