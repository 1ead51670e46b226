#pragma once

#include "PlatformKit/Json.h"

#include <cstdint>
#include <string>
#include <string_view>

/// Whether the host is already too busy compiling to start more compile work: counts the
/// running compiler front-ends against the processors. Stateless; any thread.
namespace CommandKit::HostCompileGate {

/// The compiler front-end that is counted: g++'s compiler proper.
inline constexpr std::string_view frontendProcessName = "cc1plus";

/// Load per core worth noting; the hold rule does not use it.
inline constexpr double loadPerCoreLimit = 0.8;

struct Snapshot {
    double load1 = 0;                 ///< one-minute load average (0 when unreadable)
    std::int64_t ncpu = 1;            ///< processors used for the decision, at least 1
    double loadPerCore = 0;           ///< load1 / ncpu
    std::int64_t frontendCount = 0;  ///< running compiler front-ends
    bool hold = false;                ///< frontendCount >= ncpu
    std::string reason = "ok";        ///< "ok", or e.g. "cc1plus 8≥8"

    bool operator==(const Snapshot&) const = default;

    /// {"load1", "ncpu", "loadPerCore", "frontendCount", "hold", "reason"}
    [[nodiscard]] PlatformKit::JsonValue toJson() const;
    /// Needs all six keys with values of their kinds; other keys are ignored.
    /// Throws PlatformKit::JsonDecodeError.
    [[nodiscard]] static Snapshot fromJson(const nlohmann::json& object);
};

/// The decision for the given values. An `ncpu` below 1 is replaced by the configured
/// processor count.
[[nodiscard]] Snapshot snapshot(double load1, std::int64_t frontendCount, std::int64_t ncpu);
/// The decision for the machine now.
[[nodiscard]] Snapshot snapshot();
[[nodiscard]] bool shouldHold();

/// The one-minute load average, or 0.
[[nodiscard]] double readLoad1();
/// The running processes named frontendProcessName (from the process table under
/// `procRoot`), or 0 when it cannot be read.
[[nodiscard]] std::int64_t countTarkoFrontend(const std::string& procRoot = "/proc");

}  // namespace CommandKit::HostCompileGate
