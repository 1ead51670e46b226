/*
 * Prepares the environment for child processes by dropping one compiler override variable when its
 * value is unusable, and leaves the other entries as they are.
 */
#include "CommandKit/ToolchainEnvironment.h"

#include "PlatformKit/Environment.h"
#include "PlatformKit/FileSystem.h"
#include "PlatformKit/Text.h"

using namespace CommandKit;

std::map<std::string, std::string> ToolchainEnvironment::sanitizedCurrent()
{
    return sanitized(PlatformKit::currentEnvironment());
}

std::map<std::string, std::string> ToolchainEnvironment::sanitized(std::map<std::string, std::string> environment)
{
    const auto entry = environment.find(std::string(compilerOverrideVariable));
    if (entry != environment.end() && isUnusableTarkoExec(entry->second))
        environment.erase(entry);
    return environment;
}

bool ToolchainEnvironment::isUnusableTarkoExec(std::string_view value)
{
    const std::string trimmed = PlatformKit::trimWhitespaceAndNewlines(value);
    // Only the last path component is compared, so driverCommandName is rejected with a folder in
    // front of it or without one.
    return trimmed.empty() || PlatformKit::lastPathComponent(trimmed) == driverCommandName;
}
