/*
 * Opens a URL through the workspace's browser opener, but only if it parses and is secure or
 * loopback; otherwise it returns false and starts nothing.
 */
#include "Dorvale/VerificationPageOpener.h"

#include "DeviceSignInKit/XdgURLOpener.h"

#include "PlatformKit/URL.h"

using namespace Dorvale;

VerificationPageOpener::VerificationPageOpener(PlatformKit::Workspace& workspace)
    : m_workspace(workspace)
{
}

bool VerificationPageOpener::open(const std::string& url)
{
    const auto parsed = PlatformKit::URL::parse(url);
    if (!parsed || !parsed->isSecureOrLoopback()) {
        return false;
    }
    DeviceSignInKit::XdgURLOpener browser(m_workspace);
    return browser.open(url);
}
