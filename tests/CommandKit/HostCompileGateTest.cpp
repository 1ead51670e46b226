#include "CommandKit/HostCompileGate.h"

#include "CommandKit/CommandKitSync.h"

#include "PlatformKit/HostSystem.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

using namespace CommandKit;
using TestSupport::TempHome;
using TestSupport::writeTestFile;

TEST(HostCompileGateTest, HoldsWhenFrontEndsReachTheProcessors)
{
    const auto full = HostCompileGate::snapshot(1.0, 8, 8);
    EXPECT_TRUE(full.hold);
    EXPECT_EQ(full.reason, "cc1plus 8\u22658");

    const auto busy = HostCompileGate::snapshot(20.0, 7, 8);
    EXPECT_FALSE(busy.hold);  // load alone never holds
    EXPECT_EQ(busy.reason, "ok");
    EXPECT_DOUBLE_EQ(busy.loadPerCore, 2.5);

    const long processors = PlatformKit::HostSystem::configuredProcessorCount();
    for (const std::int64_t given : {0, -3}) {
        SCOPED_TRACE(given);
        const auto fallback = HostCompileGate::snapshot(2.0, processors, given);
        EXPECT_EQ(fallback.ncpu, processors);
        EXPECT_TRUE(fallback.hold);
        EXPECT_FALSE(HostCompileGate::snapshot(2.0, processors - 1, given).hold);
    }
}

TEST(HostCompileGateTest, JsonRoundTripsAndNeedsEveryKey)
{
    const auto snapshot = HostCompileGate::snapshot(3.25, 9, 4);
    const auto json = snapshot.toJson();
    EXPECT_EQ(PlatformKit::writeJson(json, {.pretty = false, .sortedKeys = false}),
              R"({"load1":3.25,"ncpu":4,"loadPerCore":0.8125,"frontendCount":9,"hold":true,"reason":"cc1plus 9≥4"})");
    EXPECT_EQ(HostCompileGate::Snapshot::fromJson(PlatformKit::parseJson(PlatformKit::writeJson(json))), snapshot);

    for (const char* key : {"load1", "ncpu", "loadPerCore", "frontendCount", "hold", "reason"}) {
        SCOPED_TRACE(key);
        nlohmann::json missing = PlatformKit::parseJson(PlatformKit::writeJson(json));
        missing.erase(key);
        EXPECT_THROW((void)HostCompileGate::Snapshot::fromJson(missing), PlatformKit::JsonDecodeError);
        nlohmann::json wrong = PlatformKit::parseJson(PlatformKit::writeJson(json));
        wrong[key] = std::string(key) == "reason" ? nlohmann::json(1) : nlohmann::json("x");
        EXPECT_THROW((void)HostCompileGate::Snapshot::fromJson(wrong), PlatformKit::JsonDecodeError);
    }
}

TEST(HostCompileGateTest, CountsProcessesNamedLikeTheFrontEnd)
{
    TempHome home;
    const std::string proc = home.file("proc");
    writeTestFile(proc + "/10/comm", "cc1plus\n");
    writeTestFile(proc + "/11/comm", "cc1\n");
    writeTestFile(proc + "/12/comm", "cc1plus-wrapper\n");
    writeTestFile(proc + "/13/comm", "cc1plus\n");
    EXPECT_EQ(HostCompileGate::countTarkoFrontend(proc), 2);
    EXPECT_EQ(HostCompileGate::countTarkoFrontend(home.file("none")), 0);

    // A real process of that name is seen in the live table.
    const std::string fake = home.file("bin/cc1plus");
    std::filesystem::create_directories(home.file("bin"));
    std::filesystem::copy_file(FAKE_TOOL_PATH, fake);
    RunningProcess running = CommandKitSync::spawn(fake, {"sleep", "20"});
    bool seen = false;
    for (int attempt = 0; attempt < 100 && !seen; ++attempt) {
        seen = HostCompileGate::countTarkoFrontend() >= 1;
        if (!seen)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    running.terminate();
    EXPECT_TRUE(seen);
    EXPECT_GE(HostCompileGate::snapshot().ncpu, 1);
}
