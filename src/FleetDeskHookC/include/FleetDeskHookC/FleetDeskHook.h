#pragma once

/* The load-time activation-policy hook: plain C entry points with unmangled names, so
 * that a built executable can be recognised by them (FleetDeskHideBuild). */

#ifdef __cplusplus
extern "C" {
#endif

/* Activation policies as the application object numbers them. */
enum {
    FleetDeskPolicyRegular = 0,    /* a taskbar entry */
    FleetDeskPolicyAccessory = 1,  /* no taskbar entry; the window stays shown */
    FleetDeskPolicyProhibited = 2, /* nothing asks for it; counts as accessory */
};

typedef bool (*FleetDeskSetActivationPolicyFunction)(int policy);
typedef void (*FleetDeskLaunchHandler)(void);

/* The application object's stand-in: its activation-policy setter and the handler the
 * shell calls when launching is about to finish (before its first window). */
typedef struct FleetDeskApplicationSlots {
    FleetDeskSetActivationPolicyFunction setActivationPolicy;
    FleetDeskLaunchHandler willFinishLaunching;
} FleetDeskApplicationSlots;

/* Defined by FleetDeskKit. The hook finds both at run time (weak references), as the
 * original looks the application class up by name: without the kit they are absent and
 * the hook does nothing. */
FleetDeskApplicationSlots* FleetDeskApplicationLookup(void);
void FleetDeskInstallActivationHook(void);

/* Whether this process must run without a taskbar entry, from the policy file under the
 * user's home folders (never the state root). Any thread, any time, also before main. */
bool FleetDeskShouldForceAccessory(void);

/* Does nothing; calling it keeps the hook, and so its load-time constructor, in every
 * program that uses the kit. */
void FleetDeskActivationHookForceLink(void);

#ifdef __cplusplus
}
#endif
