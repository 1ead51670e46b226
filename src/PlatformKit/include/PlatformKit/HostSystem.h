#pragma once

#include <optional>
#include <string>
#include <vector>

/// Facts about the machine and its running processes, read from the kernel.
namespace PlatformKit::HostSystem {

/// The one-minute load average; absent when the system does not give all three.
[[nodiscard]] std::optional<double> oneMinuteLoadAverage();

/// The number of processors configured (not only those online); at least 1.
[[nodiscard]] long configuredProcessorCount();

/// The short command name (up to 15 bytes, as the kernel keeps it) of every process in
/// the process table under `procRoot`, read from each `<pid>/comm`. Processes that end
/// while being read are skipped; an unreadable table gives an empty list.
[[nodiscard]] std::vector<std::string> processCommandNames(const std::string& procRoot = "/proc");

}  // namespace PlatformKit::HostSystem
