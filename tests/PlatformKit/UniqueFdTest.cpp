/*
 * Checks when a file descriptor held by UniqueFd gets closed, by asking the kernel as well as the
 * wrapper. Each test opens a fresh pipe, keeps the raw numbers in a struct that never closes them,
 * hands them to UniqueFd objects, and probes the numbers after a move, release, reset or close.
 */
#include "PlatformKit/UniqueFd.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

using namespace PlatformKit;

namespace {

bool isOpen(int fd)
{
    // F_GETFD changes nothing and fails once the number is closed. A reused number would read as
    // open, so nothing may open a descriptor between a close and its probe.
    return ::fcntl(fd, F_GETFD) != -1;
}

// If pipe2 fails, both ends stay -1 and the ASSERT_GE in each test stops it.
struct Pipe {
    int readEnd = -1;
    int writeEnd = -1;
    Pipe()
    {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) == 0) {
            readEnd = ends[0];
            writeEnd = ends[1];
        }
    }
};

}  // namespace

TEST(UniqueFdTest, ClosesExactlyWhatItOwnsOnce)
{
    const Pipe pipe;
    ASSERT_GE(pipe.readEnd, 0);
    {
        UniqueFd reader(pipe.readEnd);
        UniqueFd writer(pipe.writeEnd);
        EXPECT_TRUE(reader.valid());

        UniqueFd moved(std::move(reader));
        EXPECT_FALSE(reader.valid());
        EXPECT_EQ(moved.get(), pipe.readEnd);

        // Move-assigning closes what the target held before.
        moved = std::move(writer);
        EXPECT_FALSE(isOpen(pipe.readEnd));
        EXPECT_TRUE(isOpen(pipe.writeEnd));
        EXPECT_EQ(moved.get(), pipe.writeEnd);
    }
    EXPECT_FALSE(isOpen(pipe.writeEnd));
}

TEST(UniqueFdTest, ReleaseKeepsTheDescriptorOpenAndResetClosesIt)
{
    const Pipe pipe;
    ASSERT_GE(pipe.readEnd, 0);
    UniqueFd reader(pipe.readEnd);
    {
        UniqueFd writer(pipe.writeEnd);
        EXPECT_EQ(writer.release(), pipe.writeEnd);
        EXPECT_EQ(writer.get(), -1);
    }
    EXPECT_TRUE(isOpen(pipe.writeEnd));

    reader.reset(pipe.writeEnd);
    EXPECT_FALSE(isOpen(pipe.readEnd));
    EXPECT_TRUE(isOpen(pipe.writeEnd));
    // Resetting to the descriptor already owned keeps it open.
    reader.reset(pipe.writeEnd);
    EXPECT_TRUE(isOpen(pipe.writeEnd));
    reader.reset();
    EXPECT_FALSE(isOpen(pipe.writeEnd));
}

TEST(UniqueFdTest, CloseReportsTheErrorOfClose)
{
    const Pipe pipe;
    ASSERT_GE(pipe.readEnd, 0);
    UniqueFd reader(pipe.readEnd);
    EXPECT_EQ(reader.close(), 0);
    EXPECT_FALSE(reader.valid());
    EXPECT_FALSE(isOpen(pipe.readEnd));
    EXPECT_EQ(reader.close(), 0) << "nothing owned: nothing to close";

    ::close(pipe.writeEnd);
    UniqueFd stale(pipe.writeEnd);  // already closed: close() must say so
    // close() returns the errno value itself, not -1, and gives up ownership even when it fails.
    EXPECT_EQ(stale.close(), EBADF);
    EXPECT_FALSE(stale.valid());
}
