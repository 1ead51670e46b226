/*
 * Hands a page to the workspace and turns a WorkspaceError into false; other exceptions reach the
 * caller.
 */
#include "DeviceSignInKit/XdgURLOpener.h"

using namespace DeviceSignInKit;

XdgURLOpener::XdgURLOpener(PlatformKit::Workspace& workspace)
    : m_workspace(workspace)
{
}

bool XdgURLOpener::open(const std::string& url)
{
    try {
        m_workspace.open(url, timeout);
        return true;
    } catch (const PlatformKit::WorkspaceError&) {
        return false;
    }
}
