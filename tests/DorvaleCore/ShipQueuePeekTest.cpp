/*
 * Checks that ShipQueuePeek counts jobs by status from a JSON file, and answers zeros instead of
 * an error when the file is missing, empty, malformed or of another shape.
 */
#include "DorvaleCore/ShipQueuePeek.h"

#include "TempHome.h"

#include <gtest/gtest.h>

using namespace DorvaleCore;

namespace {

TEST(ShipQueuePeekTest, CountsWaitingRunningAndFailedJobs)
{
    TestSupport::TempHome home;
    const std::string file = ShipQueuePeek::defaultFilePath();
    EXPECT_EQ(file, home.file(".ordwin/ship-queue.json"));

    // In the first row "done" and the object without a status count nowhere, which leaves 1, 1 and
    // 1. The status must match exactly, so "Pending" and the number 1 are passed over.
    const struct {
        const char* content;
        std::int64_t pending, running, failed;
    } cases[] = {
        {R"({"jobs":[{"status":"pending"},{"status":"running"},{"status":"failed"},{"status":"done"},{}],"v":2})", 1, 1, 1},
        {R"({"jobs":[{"status":"pending"},{"status":"pending"},{"status":"failed","id":7}]})", 2, 0, 1},
        {R"({"jobs":[{"status":"pending"},3]})", 0, 0, 0},  // one non-object empties the list
        {R"({"jobs":[{"status":"Pending"},{"status":1}]})", 0, 0, 0},
        {R"({"jobs":{"status":"pending"}})", 0, 0, 0},
        {R"([{"status":"pending"}])", 0, 0, 0},
        {"", 0, 0, 0},
        {"{broken", 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        TestSupport::writeTestFile(file, c.content);
        const ShipQueuePeek peek = ShipQueuePeek::read(file);
        EXPECT_EQ(peek, (ShipQueuePeek{c.pending, c.running, c.failed, file}));
        // Failed jobs count as work too: the second row sums to 2 + 0 + 1.
        EXPECT_EQ(peek.hasWork(), c.pending + c.running + c.failed > 0);
    }

    const std::string missing = home.file("nowhere/queue.json");
    EXPECT_EQ(ShipQueuePeek::read(missing), (ShipQueuePeek{0, 0, 0, missing})) << "the path is kept";
}

}  // namespace
