#pragma once

#include "FleetDeskKit/ActivationPolicy.h"

class QWindow;

/// The shell's side of the activation policy: a regular application's windows have a
/// taskbar entry; an accessory one's stay shown but have none (tool windows, which
/// window managers keep off the taskbar).
namespace Dorvale::TaskbarPresence {

/// Hands FleetDeskKit the shell's parts: the applier (every top-level window, and each
/// one shown later, follows the accepted policy), the activator, and the GUI thread for
/// the change observer's work. Call once the QGuiApplication exists; later calls only
/// replace the parts.
void install();

/// Takes an ordinary window's taskbar entry for accessory and prohibited, and gives it
/// back for regular; popups, tooltips and windows that are tool windows of their own
/// accord keep their type.
void apply(QWindow& window, FleetDeskKit::ActivationPolicy policy);

/// Whether the window has a taskbar entry by its flags (an ordinary window).
[[nodiscard]] bool hasTaskbarEntry(const QWindow& window);

}  // namespace Dorvale::TaskbarPresence
