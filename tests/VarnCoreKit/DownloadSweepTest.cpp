// A sweep of the download folder at the very moment a download takes its lock: the
// moment a download's file could be taken for one a killed program left.

#include "VarnCoreKit/InstallDestination.h"
#include "VarnCoreKit/PendingChanges.h"

#include "LoopbackServer.h"
#include "TempHome.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/URLSession.h"
#include "PlatformKit/UniqueFd.h"

#include <gtest/gtest.h>

#include <atomic>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/file.h>

using namespace VarnCoreKit;
namespace fs = std::filesystem;

namespace {

// Run once, on the test's thread, just before the next flock the process takes.
std::atomic<bool> armed = false;
std::function<void()> beforeNextLock;

}  // namespace

// Every flock of this test program comes here first; unarmed, it is the C library's.
extern "C" int flock(int fd, int operation)
{
    static const auto real = reinterpret_cast<int (*)(int, int)>(::dlsym(RTLD_NEXT, "flock"));
    if (armed.exchange(false)) {
        beforeNextLock();
    }
    return real(fd, operation);
}

namespace {

TEST(DownloadSweepTest, ASweepAsADownloadTakesItsLockLeavesTheDownload)
{
    TestSupport::TempHome home;
    const std::string support = home.file("Library/Application Support/Varn");
    home.setEnv("TMPDIR", home.file("tmp"));
    fs::create_directories(home.file("tmp"));
    const std::string downloads = InstallDestination::downloadFolder(support);
    TestSupport::LoopbackServer server;
    server.reply("GET", "/host.zip", TestSupport::ScriptedReply{.body = "zip bytes", .contentType = "application/zip"});

    int sweeps = 0;
    beforeNextLock = [&] {
        PendingChanges::settle(support);
        ++sweeps;
    };
    armed = true;
    PlatformKit::URLRequest request;
    request.url = server.baseURL() + "/host.zip";
    const PlatformKit::DownloadResponse download = PlatformKit::URLSession().downloadInFolder(request, downloads);
    ASSERT_EQ(sweeps, 1);

    EXPECT_EQ(PlatformKit::readFile(download.file), "zip bytes");
    // Still the download's: no one else can lock it.
    const PlatformKit::UniqueFd other(::open(download.file.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(other.valid());
    EXPECT_NE(::flock(other.get(), LOCK_EX | LOCK_NB), 0);
    fs::remove(download.file);
}

}  // namespace
