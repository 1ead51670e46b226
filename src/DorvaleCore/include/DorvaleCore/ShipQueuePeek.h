#pragma once

#include <cstdint>
#include <string>

namespace DorvaleCore {

/// How many of the build tool's ship jobs wait, run or failed. The queue file belongs to
/// the tool; the hub only reads it, and any failure to read counts as an empty queue.
struct ShipQueuePeek {
    std::int64_t pending = 0;
    std::int64_t running = 0;
    std::int64_t failed = 0;
    std::string path{};  ///< the file the counts were read from

    [[nodiscard]] bool hasWork() const { return pending > 0 || running > 0 || failed > 0; }

    /// <home>/.ordwin/ship-queue.json
    [[nodiscard]] static std::string defaultFilePath();
    /// Counts the "jobs" entries by their "status"; never fails.
    [[nodiscard]] static ShipQueuePeek read(const std::string& path);

    bool operator==(const ShipQueuePeek&) const = default;
};

}  // namespace DorvaleCore
