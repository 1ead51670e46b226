/*
 * Determines the tenant a plug-in runs for, falling back to "host" when the state root names none,
 * and writes it into a child's environment.
 */
#include "PluginKit/PluginExecutionContext.h"

#include "StateRootKit/StateRoot.h"

using namespace PluginKit;

PluginExecutionContext PluginExecutionContext::current()
{
    return PluginExecutionContext{StateRootKit::currentTenantID(PlatformKit::homeDirectory()).value_or("host"),
                                  std::nullopt};
}

PlatformKit::EnvironmentMap PluginExecutionContext::makeEnvironment(PlatformKit::EnvironmentMap inherited) const
{
    inherited["TENANT_ID"] = tenantId;
    // Without a room, a ROOM_ID already in the inherited map passes through unchanged.
    if (roomId) {
        inherited["ROOM_ID"] = *roomId;
    }
    return inherited;
}
