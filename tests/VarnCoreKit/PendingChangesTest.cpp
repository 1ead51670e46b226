#include "VarnCoreKit/PendingChanges.h"

#include "VarnCoreKit/InstallDestination.h"

#include "FixtureFolders.h"
#include "TempHome.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/UniqueFd.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <thread>
#include <sys/file.h>
#include <sys/stat.h>
#include <vector>

using namespace VarnCoreKit;
namespace fs = std::filesystem;

namespace {

// A UUID as the tool writes it, told apart by its last byte.
std::string uuid(int number)
{
    constexpr const char* digits = "0123456789ABCDEF";
    return std::string("0F0E0D0C-0B0A-4908-8706-0504030201") + digits[(number / 16) % 16] + digits[number % 16];
}

class PendingChangesTest : public ::testing::Test {
protected:
    TestSupport::TempHome home;
    std::string support = home.file("Library/Application Support/Varn");
    std::string temporary = home.file("tmp");
    std::string downloads = support + "/Downloads";
    std::string applications = home.file("Applications");
    std::string application = applications + "/Foo.app";

    void SetUp() override
    {
        fs::create_directories(downloads);
        fs::permissions(support, fs::perms::owner_all);
        fs::permissions(downloads, fs::perms::owner_all);
        fs::create_directories(temporary);
        home.setEnv("TMPDIR", temporary);
        fs::create_directories(application + "/Contents");
    }
};

// Every sweep takes an entry only by a name exactly as the tool writes it, under the
// conditions it always had (nothing holds it; a day old where an age applies): a
// user's file that merely looks like one survives every sweep, whatever its age.
TEST_F(PendingChangesTest, OnlyTheExactNamesTheToolWritesAreSwept)
{
    struct Row {
        std::string folder;
        std::string name;
        bool goes;
        bool isFolder = false;
        bool dayOld = true;
        bool held = false;  ///< locked, as a running install holds its archive
    };
    const std::string lower = "0f0e0d0c-0b0a-4908-8706-050403020199";
    const std::vector<Row> rows = {
        // The names the tool writes.
        {temporary, "fennex-7-" + uuid(1) + ".zip", true, false, false},
        {temporary, "host-fennex-" + uuid(2) + ".zip", true, false, false},
        {temporary, "varn-bundle-7-" + uuid(3) + ".zip", true},
        {temporary, "varn-install-" + std::string(folderA) + "-7-tool.zip", true},
        {temporary, "host-fennex-" + uuid(4), true, true},
        {downloads, "fennex-7-" + uuid(5) + ".zip", true, false, false},
        {downloads, "install-" + std::string(folderA) + "-7-tool.zip", true, false, false},
        {applications, ".host-fennex-" + uuid(6), true, true},
        {applications, ".unzip-Foo.app-" + uuid(7), true, true, false},
        // ... not while the conditions that always held say no.
        {temporary, "fennex-8-" + uuid(8) + ".zip", false, false, false, true},
        {temporary, "varn-bundle-8-" + uuid(9) + ".zip", false, false, false},
        {temporary, "host-fennex-" + uuid(10), false, true, false},
        {applications, ".host-fennex-" + uuid(11), false, true, false},
        // Look-alikes: the user's own.
        {temporary, "fennex-holiday.zip", false, false, false},
        {temporary, "fennex-holiday-old.zip", false},
        {temporary, "host-fennex-notes.zip", false, false, false},
        {temporary, "host-fennex-notes", false, true},
        {temporary, "varn-bundle-mine.zip", false},
        {temporary, "varn-install-mine.zip", false},
        {temporary, "fennex-7-not-a-uuid.zip", false, false, false},
        {temporary, "fennex-" + uuid(12) + ".zip", false, false, false},
        {temporary, "fennex-x7-" + uuid(13) + ".zip", false, false, false},
        {temporary, "fennex-07-" + uuid(14) + ".zip", false, false, false},
        {temporary, "fennex-7-" + lower + ".zip", false, false, false},
        {temporary, "Fennex-7-" + uuid(15) + ".zip", false, false, false},
        {temporary, "fennex-7-" + uuid(16) + ".ZIP", false, false, false},
        {temporary, "fennex-7-" + uuid(17) + ".zip.bak", false, false, false},
        {temporary, "fennex-7-" + uuid(18) + "-copy.zip", false, false, false},
        {temporary, "host-fennex-" + uuid(19) + "x.zip", false, false, false},
        {temporary, "varn-bundle-7-" + uuid(20) + ".zip.part", false},
        {temporary, "Host-Fennex-" + uuid(21), false, true},
        {temporary, "host-fennex-" + uuid(22) + "-notes", false, true},
        {downloads, "fennex-holiday.zip", false, false, false},
        {downloads, "install-mine.zip", false, false, false},
        {applications, "host-fennex-notes", false, true},
        {applications, ".host-fennex-notes", false, true},
        {applications, "host-fennex-" + uuid(23), false, true},
        {applications, ".unzip-Foo.app-" + lower, false, true, false},
        {applications, ".unzip-Foo.app-" + uuid(24) + ".old", false, true, false},
    };
    const auto dayOld = [](const std::string& path) {
        fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(48));
    };
    std::vector<PlatformKit::UniqueFd> locks;
    for (const Row& row : rows) {
        const std::string path = row.folder + "/" + row.name;
        if (row.isFolder) {
            TestSupport::writeTestFile(path + "/inside", "mine");
        } else {
            TestSupport::writeTestFile(path, "mine");
        }
        if (row.dayOld) {
            dayOld(path);
        }
        if (row.held) {
            locks.emplace_back(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
            ASSERT_EQ(::flock(locks.back().get(), LOCK_EX), 0);
        }
    }

    // Every command settles; the application's next change sweeps beside it as well.
    PendingChanges::settle(support);
    {
        const InstallDestination held(support, application);
    }

    for (const Row& row : rows) {
        SCOPED_TRACE(row.folder + "/" + row.name);
        EXPECT_EQ(fs::exists(fs::symlink_status(row.folder + "/" + row.name)), !row.goes);
    }
    EXPECT_TRUE(fs::is_directory(application + "/Contents"));
}

// A store write makes its temporary copy and is done with it while it holds the store's
// lock, over and over, beside commands that settle: a sweep that saw the copy and got
// the lock after the write finished finds nothing to remove, and says nothing. Nothing
// is a leftover here, so no sweep may say it removed one.
TEST_F(PendingChangesTest, ASweepBesideRunningWritesCountsOnlyWhatItRemoved)
{
    constexpr int rounds = 600;
    std::atomic<int> written = 0;
    std::atomic<bool> done = false;
    std::atomic<int> copiesLost = 0;
    std::thread writer([&] {
        for (int n = 0; !done; ++n) {
            char suffix[16];
            std::snprintf(suffix, sizeof suffix, "w%09d", n % 1000000000);
            const std::string copy = support + "/.installations.json.tmp-" + suffix;
            const PlatformKit::FileLock held(support + "/installations.json.lock", PlatformKit::FileLock::Mode::exclusive);
            TestSupport::writeTestFile(copy, "[]");
            std::this_thread::yield();
            if (std::remove(copy.c_str()) != 0) {
                ++copiesLost;
            }
            ++written;
        }
    });
    testing::internal::CaptureStderr();
    int settled = 0;
    for (; settled < rounds || written < rounds; ++settled) {
        PendingChanges::settle(support);
    }
    const std::string said = testing::internal::GetCapturedStderr();
    done = true;
    writer.join();

    EXPECT_EQ(said, "");
    EXPECT_EQ(copiesLost, 0);
    EXPECT_GE(settled, rounds);
}

}  // namespace
