#include "DeviceSignInKit/XdgURLOpener.h"

using namespace DeviceSignInKit;

XdgURLOpener::XdgURLOpener(CommandKit::CommandRunning& runner)
    : m_runner(runner)
{
}

bool XdgURLOpener::open(const std::string& url)
{
    return m_runner.run(std::string(xdgOpenPath), {url}, timeout).ok();
}
