/*
 * Runs the base delegate's launch work and then starts the update host it was given, provided the
 * switch is on at that moment.
 */
#include "FennexUpdaterAppDelegate.h"

using namespace Dorvale;

FennexUpdaterAppDelegate::FennexUpdaterAppDelegate(QObject* parent) : QtWindowAppDelegate(parent) {}

FennexUpdaterAppDelegate::FennexUpdaterAppDelegate(std::optional<std::string> bundleId, QObject* parent)
    : QtWindowAppDelegate(std::move(bundleId), parent)
{
}

void FennexUpdaterAppDelegate::setEnablesFennexUpdates(bool enables)
{
    if (enables != m_enablesUpdates) {
        m_enablesUpdates = enables;
        Q_EMIT updatesSettingChanged();
    }
}

void FennexUpdaterAppDelegate::setUpdates(FennexUpdates* updates)
{
    if (updates != m_updates) {
        m_updates = updates;
        Q_EMIT updatesSettingChanged();
    }
}

void FennexUpdaterAppDelegate::applicationDidFinishLaunching()
{
    QtWindowAppDelegate::applicationDidFinishLaunching();
    // Both members are read only here, so setting either after launch starts nothing. The pointer
    // is also null if the host object was destroyed meanwhile.
    if (m_enablesUpdates && m_updates) {
        m_updates->start();
    }
}
