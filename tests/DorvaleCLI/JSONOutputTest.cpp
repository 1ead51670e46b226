// The JSON printer in process: a value it cannot encode prints nothing on standard
// output and fails the command with the "json encode failed: " line.

#include "DorvaleCLI/JSONOutput.h"

#include "DorvaleCLI/CommandExit.h"

#include <gtest/gtest.h>

#include <iostream>
#include <limits>
#include <sstream>

using namespace DorvaleCLI;

TEST(JSONOutputTest, PrintsSortedEscapedJSONOrFailsTheCommand)
{
    struct Case {
        std::string label;
        PlatformKit::JsonValue value;
        std::string out;
        std::string err;
        std::int32_t status;  // 0: printJSON returned
    };
    PlatformKit::JsonValue record = PlatformKit::JsonValue::object();
    record["url"] = "https://a/b";
    record["count"] = 2;
    // A copy of the good record with one bad number, so the sound fields come along and must not
    // be printed either.
    PlatformKit::JsonValue broken = record;
    broken["ratio"] = std::numeric_limits<double>::quiet_NaN();
    // The url was set first, yet count is expected first because keys are sorted. Slashes come out
    // as \/. An infinity that is the whole value fails just like a NaN inside an object.
    const std::vector<Case> cases = {
        {"record", record, "{\n  \"count\" : 2,\n  \"url\" : \"https:\\/\\/a\\/b\"\n}\n", "", 0},
        {"not a number inside", broken, "",
         "json encode failed: A number that is not finite cannot be written as JSON\n", 1},
        {"infinity", std::numeric_limits<double>::infinity(), "",
         "json encode failed: A number that is not finite cannot be written as JSON\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::ostringstream out;
        std::streambuf* const saved = std::cout.rdbuf(out.rdbuf());
        testing::internal::CaptureStderr();
        // Stays 0 when printJSON returns without throwing.
        std::int32_t status = 0;
        try {
            JSONOutput::printJSON(c.value);
        } catch (const CommandExit& exit) {
            // The failure must come as an exit with a status, not as another kind of CommandExit.
            EXPECT_EQ(exit.kind(), CommandExit::Kind::status);
            status = exit.status();
        }
        const std::string err = testing::internal::GetCapturedStderr();
        // Restored before the checks, so that their failure messages reach the real output.
        std::cout.rdbuf(saved);
        EXPECT_EQ(out.str(), c.out);
        EXPECT_EQ(err, c.err);
        EXPECT_EQ(status, c.status);
    }
}
