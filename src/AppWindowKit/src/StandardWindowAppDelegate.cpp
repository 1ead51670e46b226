/*
 * Runs the launch steps of a windowed application: a duplicate instance is told to terminate
 * before launch finishes, and afterwards the activation policy is applied before the app is
 * brought forward. Shell callbacks are optional; an unset one skips its step.
 */
#include "AppWindowKit/StandardWindowAppDelegate.h"

#include "AppWindowKit/SingleInstanceGuard.h"

#include "FleetDeskKit/FleetDeskMode.h"

#include "LocalizationKit/Bundle.h"

using namespace AppWindowKit;

StandardWindowAppDelegate::StandardWindowAppDelegate(Shell shell) : m_shell(std::move(shell)) {}

void StandardWindowAppDelegate::applicationWillFinishLaunching()
{
    // The duplicate check runs only when single instance is enforced.
    if (enforcesSingleInstance() && SingleInstanceGuard::isDuplicate(true, bundleIdentifier()) && m_shell.terminate) {
        m_shell.terminate();
    }
}

void StandardWindowAppDelegate::applicationDidFinishLaunching()
{
    FleetDeskKit::FleetDeskMode::applyActivationPolicy(activationPolicy());
    if (m_shell.activateIgnoringOtherApps) {
        m_shell.activateIgnoringOtherApps();
    }
}

std::optional<std::string> StandardWindowAppDelegate::bundleIdentifier() const
{
    return LocalizationKit::Bundle::main().bundleIdentifier();
}

StandardWindowSizing AppWindowKit::standardWindowSizing(double defaultWidth, double defaultHeight)
{
    return {defaultWidth, defaultHeight, true};
}
