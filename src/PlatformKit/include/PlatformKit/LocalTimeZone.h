#pragma once

#include <optional>
#include <string>

namespace PlatformKit {

/// Names the system's time zone in TZ for this program alone, when TZ and TZDIR are unset
/// and /etc/localtime links to a zone of the system's zone folder.
///
/// With TZ unset, glibc looks at /etc/localtime again on every mktime (a stat, under a lock
/// all threads share), and libzip converts each entry's time with mktime whenever it reads a
/// directory: the unpacking threads, each reading the directory through its own handle,
/// queued on that lock, entry by entry. Named, the zone is read once.
///
/// The name is the one the link gives and only when the zone folder holds that very file,
/// so glibc reads the same zone, and ICU and Qt get the name they would take from the link.
/// The program then no longer follows a change of the system's zone while it runs: only a
/// program that ends with its command calls this, first thing in main (setenv is not
/// thread-safe). Children inherit the environment without it (see inheritableEnvironment).
void pinLocalTimeZone();

/// The same, reading `localtimeLink` and `zoneFolder` (tests).
void pinLocalTimeZone(const std::string& localtimeLink, const std::string& zoneFolder);

/// The zone pinLocalTimeZone() named, while TZ still holds it; absent otherwise.
[[nodiscard]] std::optional<std::string> pinnedLocalTimeZone();

}  // namespace PlatformKit
