/*
 * Checks how process names are gathered from a proc-style folder and that the machine's own
 * figures can be read. A hand-made tree fixes the exact rules, while the real system allows only
 * loose bounds.
 */
#include "PlatformKit/HostSystem.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

using namespace PlatformKit;
using TestSupport::TempHome;
using TestSupport::writeTestFile;

TEST(HostSystemTest, ReadsCommandNamesOfNumberedEntriesOnly)
{
    TempHome home;
    const std::string proc = home.file("proc");
    writeTestFile(proc + "/1/comm", "systemd\n");
    writeTestFile(proc + "/42/comm", "cc1plus\n");
    writeTestFile(proc + "/43/comm", "cc1plus\n");
    writeTestFile(proc + "/self/comm", "not-a-pid\n");
    writeTestFile(proc + "/cpuinfo", "processor : 0\n");
    std::filesystem::create_directories(proc + "/77");  // ended while being read: no comm

    std::vector<std::string> names = HostSystem::processCommandNames(proc);
    // Folder listings come in no fixed order, hence the sort; the repeated cc1plus must stay, one
    // for each process.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"cc1plus", "cc1plus", "systemd"}));
    EXPECT_TRUE(HostSystem::processCommandNames(home.file("missing")).empty());
}

TEST(HostSystemTest, SeesThisProcessAndTheMachine)
{
    std::string ownName;
    // Read from comm and not from the program's path, since Linux cuts this name to 15 bytes.
    std::getline(std::ifstream("/proc/self/comm"), ownName);
    const std::vector<std::string> names = HostSystem::processCommandNames();
    EXPECT_NE(std::find(names.begin(), names.end(), ownName), names.end()) << ownName;
    EXPECT_GE(HostSystem::configuredProcessorCount(), 1);
    const std::optional<double> load = HostSystem::oneMinuteLoadAverage();
    // Ends the test when there is no value, as the next line dereferences it.
    ASSERT_TRUE(load);
    EXPECT_GE(*load, 0.0);
}
