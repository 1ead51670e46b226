/*
 * Reads load average, processor count and process names from the host, each independently of the
 * others.
 */
#include "PlatformKit/HostSystem.h"

#include "PlatformKit/SymbolicLink.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

using namespace PlatformKit;

std::optional<double> HostSystem::oneMinuteLoadAverage()
{
    double loads[3] = {};
    // Fewer than three samples counts as failure, though only the first is returned.
    if (::getloadavg(loads, 3) != 3)
        return std::nullopt;
    return loads[0];
}

long HostSystem::configuredProcessorCount()
{
    // sysconf gives -1 on failure, which becomes 1.
    return std::max(::sysconf(_SC_NPROCESSORS_CONF), 1L);
}

std::vector<std::string> HostSystem::processCommandNames(const std::string& procRoot)
{
    std::vector<std::string> names;
    for (const std::string& entry : directoryEntries(procRoot).value_or(std::vector<std::string>{})) {
        // Process folders have all-digit names: "42" passes, "self" does not.
        if (entry.empty() || !std::all_of(entry.begin(), entry.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        std::ifstream comm(procRoot + "/" + entry + "/comm");
        std::string name;
        // A process may exit after the listing; its unreadable comm is skipped.
        if (comm && std::getline(comm, name))
            names.push_back(name);
    }
    return names;
}
