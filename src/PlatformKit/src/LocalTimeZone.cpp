#include "PlatformKit/LocalTimeZone.h"

#include "PlatformKit/Environment.h"
#include "PlatformKit/SymbolicLink.h"

#include <cstdlib>
#include <sys/stat.h>

using namespace PlatformKit;

namespace {

std::optional<std::string>& pinnedZone()
{
    static std::optional<std::string> zone;
    return zone;
}

// A zone name as the zone folder spells them ("Europe/Berlin", "Etc/GMT+5"): relative,
// without "." or ".." steps, in the characters zone names use.
bool isZoneName(const std::string& name)
{
    if (name.empty() || name.front() == '/' || name.back() == '/' || name.find("//") != std::string::npos) {
        return false;
    }
    for (const char character : name) {
        const bool allowed = (character >= 'A' && character <= 'Z') || (character >= 'a' && character <= 'z')
                             || (character >= '0' && character <= '9') || character == '/' || character == '_'
                             || character == '-' || character == '+';
        if (!allowed) {
            return false;
        }
    }
    return true;
}

bool sameFile(const std::string& first, const std::string& second)
{
    struct stat firstStatus {};
    struct stat secondStatus {};
    return ::stat(first.c_str(), &firstStatus) == 0 && ::stat(second.c_str(), &secondStatus) == 0
           && S_ISREG(firstStatus.st_mode) && firstStatus.st_dev == secondStatus.st_dev
           && firstStatus.st_ino == secondStatus.st_ino;
}

// The zone the link names, when the zone folder holds that very file; the part after
// "/zoneinfo/" as ICU reads it.
std::optional<std::string> linkedZone(const std::string& localtimeLink, const std::string& zoneFolder)
{
    const auto destination = symbolicLinkDestination(localtimeLink);
    constexpr std::string_view marker = "/zoneinfo/";
    const std::size_t at = destination ? destination->find(marker) : std::string::npos;
    if (at == std::string::npos) {
        return std::nullopt;
    }
    std::string name = destination->substr(at + marker.size());
    if (!isZoneName(name) || !sameFile(zoneFolder + "/" + name, localtimeLink)) {
        return std::nullopt;
    }
    return name;
}

}  // namespace

void PlatformKit::pinLocalTimeZone()
{
    pinLocalTimeZone("/etc/localtime", "/usr/share/zoneinfo");
}

void PlatformKit::pinLocalTimeZone(const std::string& localtimeLink, const std::string& zoneFolder)
{
    pinnedZone().reset();
    // A zone the user chose stays theirs; with TZDIR set glibc would read names elsewhere.
    if (environmentValue("TZ") || environmentValue("TZDIR")) {
        return;
    }
    const auto zone = linkedZone(localtimeLink, zoneFolder);
    if (zone && ::setenv("TZ", zone->c_str(), 0) == 0) {
        pinnedZone() = zone;
    }
}

std::optional<std::string> PlatformKit::pinnedLocalTimeZone()
{
    const auto& zone = pinnedZone();
    return zone && environmentValue("TZ") == zone ? zone : std::nullopt;
}
