#pragma once

#include "DeviceSignInKit/URLOpening.h"

#include "PlatformKit/Workspace.h"

#include <string>

namespace Dorvale {

/// The window's side of the device sign-in: hands the store's confirmation page to the
/// browser through the workspace, but only an https page (plain http only to this
/// machine), whatever the sign-in itself has checked.
class VerificationPageOpener final : public DeviceSignInKit::URLOpening {
public:
    /// `workspace` must outlive the opener.
    explicit VerificationPageOpener(PlatformKit::Workspace& workspace);

    /// False for any other page, and when the browser could not be reached.
    bool open(const std::string& url) override;

private:
    PlatformKit::Workspace& m_workspace;
};

}  // namespace Dorvale
