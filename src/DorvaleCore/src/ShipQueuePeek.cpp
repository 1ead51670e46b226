/*
 * Counts the pending, running and failed jobs in the ship queue file without changing it. A file
 * that is absent, unreadable or of another shape gives a result with the path alone and no jobs
 * counted.
 */
#include "DorvaleCore/ShipQueuePeek.h"

#include "PlatformKit/Environment.h"
#include "PlatformKit/FileSystem.h"
#include "PlatformKit/Json.h"

#include <algorithm>

using namespace DorvaleCore;

std::string ShipQueuePeek::defaultFilePath()
{
    return PlatformKit::appendingPathComponent(PlatformKit::homeDirectory(), ".ordwin/ship-queue.json");
}

ShipQueuePeek ShipQueuePeek::read(const std::string& path)
{
    ShipQueuePeek peek{.path = path};
    const auto text = PlatformKit::readFile(path);
    const auto json = text ? PlatformKit::parseJsonIfValid(*text) : std::nullopt;
    if (!json || !json->is_object()) {
        return peek;
    }
    const auto jobs = json->find("jobs");
    if (jobs == json->end() || !jobs->is_array()
        || !std::all_of(jobs->begin(), jobs->end(), [](const nlohmann::json& job) { return job.is_object(); })) {
        return peek;
    }
    for (const nlohmann::json& job : *jobs) {
        const auto status = job.find("status");
        // A missing or non-text status becomes an empty text, which matches no counter. Jobs with
        // the statuses pending, failed and done give pending 1 and failed 1.
        const std::string text = status != job.end() && status->is_string() ? status->get<std::string>() : "";
        if (text == "pending") {
            ++peek.pending;
        } else if (text == "running") {
            ++peek.running;
        } else if (text == "failed") {
            ++peek.failed;
        }
    }
    return peek;
}
