#include "ChildTestSupport.h"

#include <filesystem>
#include <fstream>
#include <thread>

using namespace CommandKitTests;

int ChildProcessFixture::runs() const
{
    std::ifstream file(home.file("runs"));
    int count = 0;
    file >> count;
    return count;
}

bool ChildProcessFixture::waitUntilReady() const
{
    const Stopwatch stopwatch;
    while (!std::filesystem::exists(home.file("ready"))) {
        if (stopwatch.seconds() > 10.0)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}
