/*
 * Decides which agent ID and tenant ID to use. Both follow the same order: an explicit ID that is
 * not blank, then what the access client has on record, then the caller's fallback. The agent
 * lookup is keyed by executable path, which defaultExecutablePath() supplies when the caller gives
 * none; the tenant lookup is keyed by credential ID.
 */
#include "VessraClientKit/VessraIdentity.h"

#include "VessraClientKit/VessraAccessClient.h"

#include "PlatformKit/Environment.h"
#include "PlatformKit/Text.h"

#include <utility>

using namespace VessraClientKit;

std::string VessraIdentity::defaultExecutablePath(const std::optional<std::string>& firstArgument)
{
    // A first argument such as "./tool" or "tool" depends on the working directory or the search
    // path, so only an absolute one is used.
    if (firstArgument && firstArgument->starts_with('/')) {
        return *firstArgument;
    }
    return PlatformKit::currentExecutablePath();
}

std::string VessraIdentity::defaultExecutablePath()
{
    std::string firstArgument = PlatformKit::processFirstArgument();
    // An empty first argument counts as none, which leads to the platform's own answer for the
    // executable path.
    if (firstArgument.empty()) {
        return defaultExecutablePath(std::nullopt);
    }
    return defaultExecutablePath(std::move(firstArgument));
}

std::string VessraIdentity::resolve(const std::optional<std::string>& explicitAgentID, const std::string& fallback,
                                    VessraAccessClient& client, const std::string& executablePath)
{
    if (explicitAgentID) {
        // The trimmed text is what gets returned: " a1 " yields "a1", while a text of blanks falls
        // through to the lookup. The client is not asked when an explicit ID is usable.
        if (std::string trimmed = PlatformKit::trimWhitespaceAndNewlines(*explicitAgentID); !trimmed.empty()) {
            return trimmed;
        }
    }
    if (std::optional<std::string> registered = client.registeredAgentIDForExecutablePath(executablePath)) {
        return *registered;
    }
    return fallback;
}

std::string VessraIdentity::resolve(const std::optional<std::string>& explicitAgentID, const std::string& fallback,
                                    VessraAccessClient& client)
{
    return resolve(explicitAgentID, fallback, client, defaultExecutablePath());
}

std::string VessraIdentity::resolveTenant(const std::optional<std::string>& explicitTenantID,
                                          const std::string& credentialID, const std::string& fallback,
                                          VessraAccessClient& client)
{
    if (explicitTenantID) {
        if (std::string trimmed = PlatformKit::trimWhitespaceAndNewlines(*explicitTenantID); !trimmed.empty()) {
            return trimmed;
        }
    }
    if (std::optional<std::string> owner = client.ownerTenantID(credentialID)) {
        return *owner;
    }
    return fallback;
}
