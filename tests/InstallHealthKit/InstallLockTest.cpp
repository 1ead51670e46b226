/*
 * Exercises the per-tool install lock, which is advisory: the work runs even when the lock cannot
 * be had. Real lock files under a temporary home cover the free, held, throwing, badly named and
 * unopenable cases, with stderr captured to see whether a warning was printed. The last test hands
 * acquire its own locking function, so that each kind of failure can be raised without waiting. A
 * TempHome has to exist before a lock path is asked for, because the lock folder lies under the
 * home in force.
 */
#include "InstallHealthKit/InstallLock.h"

#include "PlatformKit/FileSystem.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace InstallHealthKit;
using TestSupport::TempHome;

namespace {

// Asks for the folder on each call instead of keeping it in a constant, since each test has a
// different home.
std::string lockFile(const std::string& cli)
{
    return InstallLock::lockDirectory() + "/" + cli + ".lock";
}

}  // namespace

TEST(InstallLockTest, FreeLockRunsTheWorkSilentlyUnderTheLock)
{
    TempHome home;
    EXPECT_EQ(InstallLock::lockDirectory(), home.file(".agent-ops/install-locks"));
    testing::internal::CaptureStderr();
    const int result = InstallLock::withLock("ordwin", 1.0, [] {
        // Asked from inside the work, in the same process that holds the lock, so isLocked has to
        // see the process's own lock too.
        EXPECT_TRUE(InstallLock::isLocked("ordwin"));
        return 42;
    });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(result, 42);
    EXPECT_FALSE(InstallLock::isLocked("ordwin"));
    EXPECT_TRUE(PlatformKit::fileExists(lockFile("ordwin")));  // lock files stay
}

TEST(InstallLockTest, HeldLockWarnsAfterTheWaitAndRunsTheWorkAnyway)
{
    TempHome home;
    // Plays the other installer. Held by pointer so that it can be let go in mid-test, while the
    // home still exists.
    auto holder = std::make_unique<PlatformKit::FileLock>(lockFile("ordwin"), PlatformKit::FileLock::Mode::exclusive);
    EXPECT_TRUE(InstallLock::isLocked("ordwin"));
    bool ran = false;
    testing::internal::CaptureStderr();
    const auto start = std::chrono::steady_clock::now();
    // The fraction tells two roundings apart: the wait uses the full 2.9 seconds, while the
    // warning cuts it down to 2.
    InstallLock::withLock("ordwin", 2.9, [&] { ran = true; });
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "⚠ install-lock: ordwin 락 2초 초과 — 락 없이 진행\n");
    EXPECT_TRUE(ran);
    // A wait cut to whole seconds would end near 2000 ms and fail here; the 100 ms below 2900
    // allows for timer slack. The upper bound is loose for slow machines but still catches an
    // endless wait.
    EXPECT_GE(waited, std::chrono::milliseconds(2800));
    EXPECT_LT(waited, std::chrono::seconds(6));
    // The timed-out request is gone with the call: once the holder lets go, nobody holds it.
    holder.reset();
    EXPECT_FALSE(InstallLock::isLocked("ordwin"));
}

TEST(InstallLockTest, ThrowingWorkFreesTheLock)
{
    TempHome home;
    // The explicit int is needed: a lambda that only throws would be deduced as void, and the path
    // that returns a value would go untested.
    EXPECT_THROW(InstallLock::withLock("ordwin", 1.0, []() -> int { throw std::runtime_error("install failed"); }),
                 std::runtime_error);
    EXPECT_FALSE(InstallLock::isLocked("ordwin"));
    // A zero wait still gets a free lock, and the work's result comes back with its own type, here
    // a string.
    EXPECT_EQ(InstallLock::withLock("ordwin", 0.0, [] { return std::string("again"); }), "again");
}

TEST(InstallLockTest, UnknownToolsAndBadNamesLockNothing)
{
    TempHome home;
    EXPECT_FALSE(InstallLock::isLocked("never-locked"));
    // Asking about a lock must leave no trace, so isLocked may not create the folder on its way to
    // the answer.
    EXPECT_FALSE(PlatformKit::fileExists(InstallLock::lockDirectory()));  // nothing created
    // Names that would not stay a plain file in the lock folder. Joined unchecked, "../escape"
    // would become .agent-ops/escape.lock and "a/b" would need a folder "a"; the checks after the
    // loop look for both. Such a name means no lock and no warning, yet the work runs.
    for (const std::string name : {"", ".", "..", "../escape", "a/b"}) {
        SCOPED_TRACE(name);
        testing::internal::CaptureStderr();
        bool ran = false;
        InstallLock::withLock(name, 0.1, [&] { ran = true; });
        EXPECT_TRUE(ran);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_FALSE(InstallLock::isLocked(name));
    }
    EXPECT_FALSE(PlatformKit::fileExists(home.file(".agent-ops/escape.lock")));
    EXPECT_FALSE(PlatformKit::fileExists(home.file(".agent-ops/install-locks/a")));
}

TEST(InstallLockTest, UnopenableLockFileRunsTheWorkSilently)
{
    // A file where the folder should be; a lock file that is there but opens for nobody
    // (a socket, even for root).
    const std::vector<std::pair<const char*, std::function<void(TempHome&)>>> cases = {
        {"folder is a file",
         [](TempHome& home) { TestSupport::writeTestFile(home.file(".agent-ops"), "a file where the folder should be"); }},
        {"lock file is a socket",
         [](TempHome&) {
             // bind creates the socket's file but not its parent folders, so they have to be there
             // first.
             std::filesystem::create_directories(InstallLock::lockDirectory());
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             ASSERT_GE(fd, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             const std::string path = lockFile("ordwin");
             // sun_path is a short fixed array. Strictly less leaves room for the closing zero,
             // which the zeroed struct already supplies.
             ASSERT_LT(path.size(), sizeof(address.sun_path));
             std::copy(path.begin(), path.end(), address.sun_path);
             // Leaves a socket node at the lock path. It outlasts the closed descriptor, and
             // opening it as a file fails.
             ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
             ::close(fd);
         }},
    };
    for (const auto& [name, prepare] : cases) {
        SCOPED_TRACE(name);
        TempHome home;
        // Runs after the home is made, because both preparations build paths inside it. The new
        // home per case keeps one obstacle from reaching the next.
        prepare(home);
        testing::internal::CaptureStderr();
        EXPECT_EQ(InstallLock::withLock("ordwin", 0.1, [] { return 7; }), 7);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
}

TEST(InstallLockTest, OnlyAFailedLockRequestWarns)
{
    using Kind = PlatformKit::FileError::Kind;
    struct Case {
        const char* name;
        Kind kind;
        const char* warning;
    };
    // One text serves both lock failures, with 3.5 seconds cut to 3. A request that fails at once
    // therefore still names the full limit.
    const char* const warning = "⚠ install-lock: ordwin 락 3초 초과 — 락 없이 진행\n";
    const std::vector<Case> cases = {
        {"lock request failed", Kind::lockFailed, warning},
        {"timed out", Kind::lockTimedOut, warning},
        {"file cannot be made", Kind::notFound, ""},
        {"file cannot be opened", Kind::permissionDenied, ""},
        {"file cannot be opened otherwise", Kind::failed, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        std::string askedPath;
        bool ran = false;
        testing::internal::CaptureStderr();
        {
            // The function given here replaces the real locking. acquire turns the error it throws
            // into a null result, so the caller carries on without a lock instead of seeing an
            // exception.
            const auto held = InstallLock::acquire(
                "ordwin", 3.5, [&](const std::string& path, std::chrono::milliseconds waitLimit) {
                    askedPath = path;
                    // The limit arrives in milliseconds with its fraction kept; the cut to whole
                    // seconds belongs to the warning alone.
                    EXPECT_EQ(waitLimit, std::chrono::milliseconds(3500));
                    TestSupport::writeTestFile(path, "");  // there or not, only the failure's kind counts
                    throw PlatformKit::FileError("Cannot lock " + path, c.kind);
                    // Never reached, but it gives the lambda its return type, which a body with
                    // nothing but a throw would lack.
                    return std::unique_ptr<PlatformKit::FileLock>();
                });
            EXPECT_EQ(held, nullptr);
            ran = true;
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.warning);
        EXPECT_TRUE(ran);
        EXPECT_EQ(askedPath, lockFile("ordwin"));
    }
}
