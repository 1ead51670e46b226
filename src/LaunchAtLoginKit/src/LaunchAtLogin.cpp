/*
 * Switches the login item on or off through a registrar and reports the state the registrar then
 * gives, not the one requested. Nothing is cached here, so each query asks again.
 */
#include "LaunchAtLoginKit/LaunchAtLogin.h"

#include "LaunchAtLoginKit/MainAppLoginItem.h"

#include "PlatformKit/Environment.h"

using namespace LaunchAtLoginKit;

LaunchAtLogin::LaunchAtLogin(LoginItemRegistering& registrar)
    : m_registrar(registrar)
{
}

bool LaunchAtLogin::isEnabled() const
{
    return m_registrar.isRegistered();
}

bool LaunchAtLogin::setEnabled(bool wanted)
{
    const bool registered = m_registrar.isRegistered();
    try {
        if (wanted && !registered) {
            m_registrar.registerItem();
        } else if (!wanted && registered) {
            m_registrar.unregisterItem();
        }
    } catch (...) {
        // The state read back below is the report.
    }
    return m_registrar.isRegistered();
}

bool LaunchAtLogin::toggle()
{
    return setEnabled(!isEnabled());
}

LaunchAtLogin& LaunchAtLogin::mainApp()
{
    // The item is constructed before the object that refers to it, and function statics are
    // destroyed in reverse order, so it also outlives it.
    static MainAppLoginItem item(PlatformKit::currentExecutablePath());
    static LaunchAtLogin shared(item);
    return shared;
}
