/*
 * Tests a gate that holds when the count of running cc1plus processes reaches the processor count.
 * Snapshots built from given numbers check that rule and the JSON form, while the counting is
 * checked on a made-up process folder and then on links to real /proc entries. The live part
 * depends on its order: spawn, poll until the child is counted, end and reap it, then poll until
 * the count is back to zero.
 */
#include "CommandKit/HostCompileGate.h"

#include "CommandKit/CommandKitSync.h"

#include "PlatformKit/HostSystem.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <unistd.h>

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
    // A processor count of zero or less is replaced by the configured one. Were -3 used as it
    // stands, even processors - 1 front ends would reach it and hold.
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
    // 3.25 / 4 = 0.8125, and both numbers are exact in binary, so the text and the round trip can
    // be compared for equality.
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
        // reason is the one text field, so a number is the wrong type there, while a string is
        // wrong for the numbers and the flag.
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
    // The whole name has to match: this one shares just the prefix, which leaves entries 10 and 13
    // for a count of 2.
    writeTestFile(proc + "/12/comm", "cc1plus-wrapper\n");
    writeTestFile(proc + "/13/comm", "cc1plus\n");
    EXPECT_EQ(HostCompileGate::countTarkoFrontend(proc), 2);
    EXPECT_EQ(HostCompileGate::countTarkoFrontend(home.file("none")), 0);

    // A real process of that name is read from the live table by its own entry: a process
    // table holding only the fake's entry (and ours) counts it while it runs and not after.
    // (Counting the whole table would pass on any compiler that happens to run.)
    const std::string fake = home.file("bin/cc1plus");
    std::filesystem::create_directories(home.file("bin"));
    // Linux takes a process's comm from the file name it executes, so the copy's name makes the
    // child look like the front end.
    std::filesystem::copy_file(FAKE_TOOL_PATH, fake);
    RunningProcess running = CommandKitSync::spawn(fake, {"sleep", "20"});
    const std::string pid = std::to_string(running.processIdentifier());
    const std::string table = home.file("table");
    std::filesystem::create_directories(table);
    // The link stays when the process ends but then points nowhere, so the later count also covers
    // an entry that can no longer be read.
    std::filesystem::create_directory_symlink("/proc/" + pid, table + "/" + pid);
    std::filesystem::create_directory_symlink("/proc/" + std::to_string(::getpid()), table + "/" + std::to_string(::getpid()));
    bool seen = false;
    for (int attempt = 0; attempt < 100 && !seen; ++attempt) {
        seen = HostCompileGate::countTarkoFrontend(table) == 1;  // the kernel names it after the exec
        if (!seen)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    running.terminate();
    (void)running.waitUntilExit();  // reaped: a zombie would still have its entry
    EXPECT_TRUE(seen);
    bool gone = false;
    for (int attempt = 0; attempt < 100 && !gone; ++attempt) {
        gone = HostCompileGate::countTarkoFrontend(table) == 0;
        if (!gone)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(gone) << "an ended process is no longer counted";

    // Load and front-end count vary with the machine, so the live snapshot is checked by its
    // processor count and by the rule between its fields.
    const HostCompileGate::Snapshot now = HostCompileGate::snapshot();
    EXPECT_EQ(now.ncpu, PlatformKit::HostSystem::configuredProcessorCount());
    EXPECT_EQ(now.ncpu, static_cast<std::int64_t>(::sysconf(_SC_NPROCESSORS_CONF)));
    EXPECT_EQ(now.hold, now.frontendCount >= now.ncpu);
}
