#pragma once

#include "FleetDeskKit/ActivationPolicy.h"

#include <functional>
#include <optional>
#include <string>

/// This process's side of the dock-presence policy: the process-wide activation-policy
/// slot that the shell applies to its windows, the calls that set it from the policy,
/// and the observer that applies the policy again on every change notice.
///
/// The slot is the application object's stand-in: FleetDeskHookC's load-time
/// constructor wraps its setter in a bundled GUI, so every regular request made from
/// then on consults the hook's reader. Main thread only, except where noted.
namespace FleetDeskKit::FleetDeskApply {

/// The policy the slot holds now (regular until something sets it). Any thread.
[[nodiscard]] ActivationPolicy currentPolicy();

/// The shell's part: told of every policy the setter accepts (on the setter's thread),
/// so it can give or take its windows' taskbar entries. Replaces the previous one.
void setPolicyApplier(std::function<void(ActivationPolicy)> applier);
/// The shell's part: how to bring this application to the front.
void setActivator(std::function<void()> activator);
/// The shell's part: how to run work on the main thread (the change observer hands its
/// re-application to it). Without one, the work runs on the observer's own thread.
void setMainThreadDispatcher(std::function<void(std::function<void()>)> dispatcher);

/// Asks the slot's setter (the hook's wrapper when installed) for the policy; the
/// answer is the setter's success.
bool requestPolicy(ActivationPolicy policy);
/// The shell calls this when launching is about to finish, before its first window: it
/// runs the hook's launch handler when the hook installed one.
void postWillFinishLaunching();
/// True when the hook has wrapped the setter.
[[nodiscard]] bool isSetterWrapped();

/// Installs the change observer once per process (later calls do nothing).
void installHook();
/// True once the observer is installed.
[[nodiscard]] bool isHookInstalled();

/// Whether the preferred policy is to be turned into accessory for the identifier: the
/// hook's reader for this process's own identifier with no file named, else the hide
/// decision of the named or default policy file.
[[nodiscard]] bool forcesAccessory(ActivationPolicy preferred, const std::string& bundleId,
                                   const std::optional<std::string>& at = std::nullopt);
/// Installs the observer, then asks for accessory when forced, else for the preferred policy.
bool applyPreferred(ActivationPolicy preferred);
/// Applies the policy file as it now reads: forced accessory, left alone for a UI
/// element, else a regular request (which the hook may still turn).
void syncThisProcess();
/// The same as syncThisProcess.
void hideThisProcessIfNeeded();
/// syncThisProcess, then activates this application.
void bringForward();

/// The number of change notices the observer has handled (for diagnostics). Any thread.
[[nodiscard]] int handledChangeNotices();

}  // namespace FleetDeskKit::FleetDeskApply
