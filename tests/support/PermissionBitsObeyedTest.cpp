/*
 * Checks PermissionBitsObeyed on a real folder, inside its scope and after it, for root and for an
 * ordinary user alike.
 */
#include "PermissionBitsObeyed.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

namespace {

// Opening the folder is enough of a test, as opendir() needs read permission on it.
bool listable(const std::string& folder)
{
    DIR* stream = ::opendir(folder.c_str());
    if (stream == nullptr) {
        return false;
    }
    ::closedir(stream);
    return true;
}

bool reachable(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}

}  // namespace

TEST(PermissionBitsObeyedTest, AFolderWithoutReadPermissionCannotBeListedInTheScopeOnly)
{
    TestSupport::TempHome home;
    const std::string folder = home.file("closed");
    TestSupport::writeTestFile(folder + "/inside", "x");
    // 0311 leaves the owner write and search permission but no read: listing fails, while stat()
    // of an entry needs only search.
    ASSERT_EQ(::chmod(folder.c_str(), 0311), 0);
    {
        const TestSupport::PermissionBitsObeyed obeyed;
        EXPECT_FALSE(listable(folder));
        EXPECT_TRUE(reachable(folder + "/inside")) << "entries stay reachable by path";
        // Starts as true, so only a listing that really failed in the thread lets the check pass.
        bool listedByThread = true;
        std::thread([&] { listedByThread = listable(folder); }).join();
        EXPECT_FALSE(listedByThread) << "a thread started in the scope is held too";
    }
    // The mode is still 0311 here, so the expected answer depends on who runs the test.
    const bool root = ::geteuid() == 0;
    EXPECT_EQ(listable(folder), root) << "root lists it again after the scope";
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
}
