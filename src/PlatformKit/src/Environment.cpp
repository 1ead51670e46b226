#include "PlatformKit/Environment.h"

#include "PlatformKit/FileStatus.h"
#include "PlatformKit/FileSystem.h"
#include "PlatformKit/LocalTimeZone.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace PlatformKit;

namespace {

// Runs a getpw*_r lookup with a buffer that grows until the entry fits; answers the
// entry's home folder when there is an entry with a folder.
template <typename Lookup>
std::optional<std::string> passwordHome(Lookup lookup)
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    if (size <= 0) {
        size = 16384;
    }
    std::vector<char> buffer(static_cast<std::size_t>(size));
    passwd entry{};
    passwd* found = nullptr;
    while (lookup(&entry, buffer.data(), buffer.size(), &found) == ERANGE) {
        buffer.resize(buffer.size() * 2);
    }
    if (found != nullptr && found->pw_dir != nullptr && *found->pw_dir != '\0') {
        return std::string(found->pw_dir);
    }
    return std::nullopt;
}

}  // namespace

std::vector<char*> PlatformKit::inheritableEnvironment()
{
    // The zone was named for this program's own clock calls; a child (an application it
    // opens may run for days) looks at the system's zone itself, as it would have.
    const auto pinned = pinnedLocalTimeZone();
    const std::string pinnedEntry = pinned ? "TZ=" + *pinned : std::string();
    std::vector<char*> entries;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        if (!pinned || pinnedEntry != *entry) {
            entries.push_back(*entry);
        }
    }
    entries.push_back(nullptr);
    return entries;
}

EnvironmentMap PlatformKit::currentEnvironment()
{
    EnvironmentMap result;
    for (char* const entry : inheritableEnvironment()) {
        if (entry == nullptr) {
            break;
        }
        const std::string line(entry);
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) {
            continue;
        }
        // The first definition wins, as getenv() would answer.
        result.emplace(line.substr(0, equals), line.substr(equals + 1));
    }
    return result;
}

std::optional<std::string> PlatformKit::environmentValue(const std::string& name)
{
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

std::string PlatformKit::homeDirectory()
{
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return home;
    }
    return homeDirectoryOfCurrentUser().value_or("/");
}

std::optional<std::string> PlatformKit::homeDirectoryOfCurrentUser()
{
    const uid_t user = getuid();
    return passwordHome([user](passwd* entry, char* buffer, std::size_t size, passwd** found) {
        return getpwuid_r(user, entry, buffer, size, found);
    });
}

std::optional<std::string> PlatformKit::homeDirectoryOfUser(const std::string& userName)
{
    if (userName.empty()) {
        return std::nullopt;
    }
    return passwordHome([&userName](passwd* entry, char* buffer, std::size_t size, passwd** found) {
        return getpwnam_r(userName.c_str(), entry, buffer, size, found);
    });
}

std::string PlatformKit::currentExecutablePath()
{
    return symbolicLinkDestination("/proc/self/exe").value_or(std::string());
}

std::string PlatformKit::processFirstArgument()
{
    // The arguments, each ended by a NUL; empty for a process without arguments.
    const std::optional<std::string> commandLine = readFile("/proc/self/cmdline");
    if (!commandLine) {
        return {};
    }
    return commandLine->substr(0, commandLine->find('\0'));
}
