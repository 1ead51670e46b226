/*
 * Works out the home folder and the per-user base folders from an environment map, an optional
 * home and the platform's default. Each folder starts from the strongest source present: its own
 * variable if it has one, then the caller's home, then HOME, then the platform home. No state is
 * kept here, so the calls may come in any order.
 */
#include "StateRootKit/HostPaths.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/TemporaryDirectory.h"

using namespace StateRootKit;

namespace {

std::optional<std::string> standardizedIfSet(const PlatformKit::EnvironmentMap& env, const std::string& name)
{
    const auto found = env.find(name);
    // An empty value counts as unset; otherwise it would be standardized and returned as if it
    // were a folder.
    if (found == env.end() || found->second.empty()) {
        return std::nullopt;
    }
    return PlatformKit::standardizedPath(found->second);
}

std::string baseHome(const PlatformKit::EnvironmentMap& env, const std::optional<std::string>& home)
{
    // A home passed in wins even when it is empty, and is used as given; only HOME is
    // standardized.
    if (home) {
        return *home;
    }
    if (auto fromEnv = standardizedIfSet(env, "HOME")) {
        return *fromEnv;
    }
    return PlatformKit::homeDirectory();
}

std::string xdgFolder(const PlatformKit::EnvironmentMap& env,
                      const std::optional<std::string>& home,
                      const std::string& variable,
                      std::string_view fallback)
{
    // The variable replaces the whole path: XDG_DATA_HOME=/d gives /d even with home /h, while
    // without it the result is /h/.local/share.
    if (auto fromEnv = standardizedIfSet(env, variable)) {
        return *fromEnv;
    }
    return PlatformKit::appendingPathComponent(baseHome(env, home), fallback);
}

}  // namespace

std::string HostPaths::userHome(const PlatformKit::EnvironmentMap& env, std::string_view fallback)
{
    // Unlike in baseHome, HOME comes first here and the caller's folder is only the fallback.
    return standardizedIfSet(env, "HOME").value_or(std::string(fallback));
}

std::string HostPaths::xdgDataHome(const PlatformKit::EnvironmentMap& env, const std::optional<std::string>& home)
{
    return xdgFolder(env, home, "XDG_DATA_HOME", ".local/share");
}

std::string HostPaths::xdgConfigHome(const PlatformKit::EnvironmentMap& env, const std::optional<std::string>& home)
{
    return xdgFolder(env, home, "XDG_CONFIG_HOME", ".config");
}

std::string HostPaths::xdgStateHome(const PlatformKit::EnvironmentMap& env, const std::optional<std::string>& home)
{
    return xdgFolder(env, home, "XDG_STATE_HOME", ".local/state");
}

std::string HostPaths::xdgCacheHome(const PlatformKit::EnvironmentMap& env, const std::optional<std::string>& home)
{
    return xdgFolder(env, home, "XDG_CACHE_HOME", ".cache");
}

std::string HostPaths::defaultStateDirectory(const PlatformKit::EnvironmentMap& env, const std::optional<std::string>& home)
{
    return PlatformKit::appendingPathComponent(baseHome(env, home), ".tarko-app-state");
}

std::string HostPaths::temporaryDirectory()
{
    return PlatformKit::temporaryDirectory();
}
