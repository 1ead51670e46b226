/*
 * Holds this process's activation policy and brings it into line with the saved dock record.
 * Requests go through a setter slot, which starts out as a base setter that stores the value and
 * calls the shell's applier. A change notice leads to syncThisProcess, through the shell's
 * dispatcher when one is set, which reads the record again and requests the policy that follows
 * from it. Shell callbacks are copied under a lock and run after it is released.
 */
#include "FleetDeskKit/FleetDeskApply.h"

#include "FleetDeskKit/FleetDeskPolicy.h"
#include "FleetDeskKit/FleetDeskStore.h"

#include "FleetDeskHookC/FleetDeskHook.h"
#include "FleetDeskHookC/HomeCandidates.h"

#include "LocalizationKit/Bundle.h"

#include "PlatformKit/SessionSignal.h"

#include <atomic>
#include <memory>
#include <mutex>

using namespace FleetDeskKit;

namespace {

// Process-wide by nature: there is one application object per process. The policy and
// the callbacks may be touched from the observer's thread, hence the atomics and lock.
constinit std::atomic<int> currentPolicyValue{FleetDeskPolicyRegular};
constinit std::atomic<int> handledNotices{0};
constinit std::atomic<bool> observerInstalled{false};

struct ShellCallbacks {
    std::mutex mutex;
    std::function<void(ActivationPolicy)> applier;
    std::function<void()> activator;
    std::function<void(std::function<void()>)> dispatcher;
};

// Built on first use, so a setter call made before main still finds a constructed mutex.
ShellCallbacks& shell()
{
    static ShellCallbacks callbacks;
    return callbacks;
}

// Stores the policy before calling the applier, so a window shown in between already picks up the
// new value from currentPolicy. Without an applier the value is only stored, and the shell applies
// it when it installs its parts. The applier runs on the caller's thread.
bool baseSetActivationPolicy(int policy)
{
    // The range check relies on regular being the lowest number and prohibited the highest; a
    // refused value changes nothing.
    if (policy < FleetDeskPolicyRegular || policy > FleetDeskPolicyProhibited) {
        return false;
    }
    currentPolicyValue.store(policy);
    std::function<void(ActivationPolicy)> applier;
    {
        // The mutex is not recursive, so the callback is copied here and called outside the lock;
        // it may then use the setters below without a deadlock.
        std::lock_guard lock(shell().mutex);
        applier = shell().applier;
    }
    if (applier) {
        applier(static_cast<ActivationPolicy>(policy));
    }
    return true;
}

// Constant-initialized, so the hook's constructor finds the base setter before main.
constinit FleetDeskApplicationSlots applicationSlots = {&baseSetActivationPolicy, nullptr};

std::string mainBundleIdentifier()
{
    return FleetDeskHookC::mainBundleIdentifier();
}

void onChangeNotice()
{
    // Counted on arrival, before the sync, which a dispatcher may run later.
    ++handledNotices;
    std::function<void(std::function<void()>)> dispatcher;
    {
        std::lock_guard lock(shell().mutex);
        dispatcher = shell().dispatcher;
    }
    if (dispatcher) {
        dispatcher([] { FleetDeskApply::syncThisProcess(); });
    } else {
        FleetDeskApply::syncThisProcess();
    }
}

}  // namespace

extern "C" FleetDeskApplicationSlots* FleetDeskApplicationLookup(void)
{
    // Calling into the hook makes the linker keep the object that defines this function, even when
    // it comes from a static library.
    FleetDeskActivationHookForceLink();
    return &applicationSlots;
}

extern "C" void FleetDeskInstallActivationHook(void)
{
    FleetDeskApply::installHook();
}

ActivationPolicy FleetDeskApply::currentPolicy()
{
    return static_cast<ActivationPolicy>(currentPolicyValue.load());
}

// Does not call the new applier; whoever sets it must apply currentPolicy itself, as
// TaskbarPresence::install does.
void FleetDeskApply::setPolicyApplier(std::function<void(ActivationPolicy)> applier)
{
    std::lock_guard lock(shell().mutex);
    shell().applier = std::move(applier);
}

void FleetDeskApply::setActivator(std::function<void()> activator)
{
    std::lock_guard lock(shell().mutex);
    shell().activator = std::move(activator);
}

void FleetDeskApply::setMainThreadDispatcher(std::function<void(std::function<void()>)> dispatcher)
{
    std::lock_guard lock(shell().mutex);
    shell().dispatcher = std::move(dispatcher);
}

bool FleetDeskApply::requestPolicy(ActivationPolicy policy)
{
    FleetDeskActivationHookForceLink();
    // The slot is read at each call, so a setter put there later is used; calling the base setter
    // directly would bypass it.
    const FleetDeskSetActivationPolicyFunction setter = applicationSlots.setActivationPolicy;
    return setter != nullptr && setter(static_cast<int>(policy));
}

void FleetDeskApply::postWillFinishLaunching()
{
    FleetDeskActivationHookForceLink();
    if (applicationSlots.willFinishLaunching != nullptr) {
        applicationSlots.willFinishLaunching();
    }
}

bool FleetDeskApply::isSetterWrapped()
{
    return applicationSlots.setActivationPolicy != &baseSetActivationPolicy;
}

void FleetDeskApply::installHook()
{
    FleetDeskActivationHookForceLink();
    // The exchange lets just the first caller go on, so repeated calls from the sync path never
    // subscribe twice.
    if (observerInstalled.exchange(true)) {
        return;
    }
    // Never removed, like the registration it stands for; lives until the process ends.
    static std::unique_ptr<PlatformKit::SessionSignal::Subscription> subscription =
        std::make_unique<PlatformKit::SessionSignal::Subscription>(std::string(FleetDeskStore::didChangeNotification),
                                                                   &onChangeNotice);
}

bool FleetDeskApply::isHookInstalled()
{
    return observerInstalled.load();
}

bool FleetDeskApply::forcesAccessory(ActivationPolicy preferred, const std::string& bundleId,
                                     const std::optional<std::string>& at)
{
    FleetDeskActivationHookForceLink();
    // For this process and the default files the hook's own check decides; another identifier or
    // an explicit file is judged from the stored record. Either way only a regular preference can
    // be forced to accessory.
    if (!at && bundleId == mainBundleIdentifier()) {
        return preferred == ActivationPolicy::regular && FleetDeskShouldForceAccessory();
    }
    const FleetDeskStore::Flag flag = FleetDeskStore::flag(at);
    return preferred == ActivationPolicy::regular &&
           FleetDeskPolicy::shouldHideDockIcon(bundleId, flag.hideFleetDockIcons, flag.resolvedDockBundleIds());
}

bool FleetDeskApply::applyPreferred(ActivationPolicy preferred)
{
    installHook();
    const bool force = forcesAccessory(preferred, mainBundleIdentifier());
    return requestPolicy(force ? ActivationPolicy::accessory : preferred);
}

// Hiding wins over LSUIElement: with the switch on and a fleet identifier off the list, the
// request is accessory whatever the property list says. With the switch off, a truthy LSUIElement
// leaves the policy alone, and otherwise regular is requested.
void FleetDeskApply::syncThisProcess()
{
    installHook();
    const std::string bundleId = mainBundleIdentifier();
    const FleetDeskStore::Flag flag = FleetDeskStore::flag();
    const bool shouldHide =
        FleetDeskPolicy::shouldHideDockIcon(bundleId, flag.hideFleetDockIcons, flag.resolvedDockBundleIds());
    const bool uiElement = FleetDeskPolicy::isTruthyLSUIElement(LocalizationKit::Bundle::main().infoValue("LSUIElement"));
    switch (FleetDeskPolicy::processDockAction(shouldHide, uiElement)) {
    case FleetDeskPolicy::ProcessDockAction::forceAccessory:
        applyPreferred(ActivationPolicy::accessory);
        break;
    case FleetDeskPolicy::ProcessDockAction::leave:
        break;
    case FleetDeskPolicy::ProcessDockAction::forceRegular:
        // Passes through forcesAccessory once more, so the hook's check can still turn this
        // regular request into accessory.
        applyPreferred(ActivationPolicy::regular);
        break;
    }
}

void FleetDeskApply::hideThisProcessIfNeeded()
{
    syncThisProcess();
}

void FleetDeskApply::bringForward()
{
    // The policy is settled first because the shell's activator raises only a window that has a
    // taskbar entry.
    syncThisProcess();
    std::function<void()> activator;
    {
        std::lock_guard lock(shell().mutex);
        activator = shell().activator;
    }
    if (activator) {
        activator();
    }
}

int FleetDeskApply::handledChangeNotices()
{
    return handledNotices.load();
}
