/*
 * Reads the marker files in the fixture's home that tell how often a child ran and whether it is
 * ready.
 */
#include "ChildTestSupport.h"

#include "PollUntil.h"

#include <filesystem>
#include <fstream>
#include <thread>

using namespace CommandKitTests;

int ChildProcessFixture::runs() const
{
    std::ifstream file(home.file("runs"));
    int count = 0;
    // Without a file the read fails and the count stays 0.
    file >> count;
    return count;
}

bool ChildProcessFixture::waitUntilReady() const
{
    return TestSupport::pollUntil([this] { return std::filesystem::exists(home.file("ready")); });
}
