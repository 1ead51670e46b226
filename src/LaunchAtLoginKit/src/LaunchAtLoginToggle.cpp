/*
 * Holds the on/off state a settings switch shows, as last read from the launcher.
 */
#include "LaunchAtLoginKit/LaunchAtLoginToggle.h"

#include <utility>

using namespace LaunchAtLoginKit;

LaunchAtLoginToggle::LaunchAtLoginToggle(std::string title, LaunchAtLogin& launcher)
    : m_title(std::move(title))
    , m_launcher(launcher)
    , m_isOn(launcher.isEnabled())
{
}

void LaunchAtLoginToggle::setOn(bool wanted)
{
    // A failed change leaves m_isOn at the real state. The handler runs even when nothing changed,
    // so a switch already flipped can return.
    m_isOn = m_launcher.setEnabled(wanted);
    if (m_onChange) {
        m_onChange(m_isOn);
    }
}

void LaunchAtLoginToggle::refresh()
{
    const bool now = m_launcher.isEnabled();
    if (now == m_isOn) {
        return;
    }
    m_isOn = now;
    if (m_onChange) {
        m_onChange(m_isOn);
    }
}

void LaunchAtLoginToggle::setChangeHandler(ChangeHandler handler)
{
    m_onChange = std::move(handler);
}
