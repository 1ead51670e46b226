/*
 * Answers questions about the package an executable belongs to by asking PackageIdentityKit's
 * AppIdentityLocator. purpose, stateRoot and stringValue share one route: choose the executable,
 * locate its identity, then read one value from it. Nothing is stored here, so each call repeats
 * the lookup. The remaining methods pass a path straight to the locator and do not fall back to
 * the running executable.
 */
#include "InteropKit/CapabilitiesIdentity.h"

#include "PackageIdentityKit/AppIdentityLocator.h"
#include "PlatformKit/Environment.h"

using namespace InteropKit;

namespace {

// Without a path the running executable is meant; a process that cannot name its own
// executable has no identity.
std::optional<std::string> executableOrCurrent(const std::optional<std::string>& executablePath)
{
    if (executablePath) {
        return executablePath;
    }
    std::string current = PlatformKit::currentExecutablePath();
    // An empty path becomes nullopt, so the locator is told there is no executable rather than
    // given an empty path.
    return current.empty() ? std::nullopt : std::optional<std::string>(std::move(current));
}

std::optional<PackageIdentityKit::AppIdentity> locate(const std::optional<std::string>& executablePath)
{
    return PackageIdentityKit::AppIdentityLocator::locate(executableOrCurrent(executablePath));
}

}  // namespace

// An absent identity and an identity without a purpose both come back as an empty string, so
// callers cannot tell them apart.
std::string CapabilitiesIdentity::purpose(const std::optional<std::string>& executablePath)
{
    const auto identity = locate(executablePath);
    return identity ? identity->purpose.value_or("") : std::string();
}

std::optional<Capabilities::StateRoot> CapabilitiesIdentity::stateRoot(const std::optional<std::string>& executablePath)
{
    const auto identity = locate(executablePath);
    // Both tests are needed before the dereference below: there may be no identity, or one without
    // a state root variable.
    if (!identity || !identity->stateRootEnv) {
        return std::nullopt;
    }
    return Capabilities::StateRoot{*identity->stateRootEnv};
}

std::optional<std::string> CapabilitiesIdentity::stringValue(const std::optional<std::string>& executablePath,
                                                             std::string_view plistKey, std::string_view identityKey)
{
    const auto identity = locate(executablePath);
    return identity ? identity->value(plistKey, identityKey) : std::nullopt;
}

std::string CapabilitiesIdentity::resolveExecutable(std::string_view path)
{
    return PackageIdentityKit::AppIdentityLocator::resolveExecutable(std::string(path));
}

std::optional<std::string> CapabilitiesIdentity::contentsInfoPlist(std::string_view executable)
{
    return PackageIdentityKit::AppIdentityLocator::contentsInfoPlist(std::string(executable));
}

std::optional<std::string> CapabilitiesIdentity::packageIdentityURL(std::string_view startingAt)
{
    return PackageIdentityKit::AppIdentityLocator::packageIdentityURL(std::string(startingAt));
}
