/*
 * Checks file status queries against paths whose type, size, times and identity the tests set up
 * themselves or read again with system calls. Links get the most attention: a query must describe
 * the link, not what it leads to, so links and targets are given different sizes and times.
 * Lenient queries answer a missing path with nothing or false, while requireLinkStatus throws a
 * FileError whose kind and text are checked. The last test covers write access and the host name.
 */
#include "PlatformKit/FileStatus.h"

#include "TempHome.h"

#include "PlatformKit/FileSystem.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <string>
#include <vector>

using namespace PlatformKit;

TEST(FileStatusTest, DescribesThePathItselfWithoutFollowingLinks)
{
    const TestSupport::TempHome home;
    const std::string file = home.path() + "/file";
    const std::string folder = home.path() + "/folder";
    const std::string link = home.path() + "/link";
    const std::string dangling = home.path() + "/dangling";
    writeFileAtomically(file, "12345");
    createDirectories(folder);
    ASSERT_EQ(::symlink("file", link.c_str()), 0);
    ASSERT_EQ(::symlink("/nowhere/at/all", dangling.c_str()), 0);

    struct Case {
        std::string path;
        FileType type;
        // Absent means the size is not compared, as a folder's size depends on the file system.
        std::optional<std::uint64_t> size;
        std::optional<std::string> destination;
    };
    // A link's size is the length of its target text: "file" has 4 bytes and "/nowhere/at/all" has
    // 15. Following the first link would give 5, the size of the file's contents.
    const std::vector<Case> cases = {
        {file, FileType::regular, 5, std::nullopt},
        {folder, FileType::directory, std::nullopt, std::nullopt},
        {link, FileType::symbolicLink, 4, "file"},
        {dangling, FileType::symbolicLink, 15, "/nowhere/at/all"},
        {"/dev/null", FileType::other, std::nullopt, std::nullopt},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.path);
        const std::optional<FileStatus> status = linkStatus(testCase.path);
        // Stops the test when there is no status, since the lines below dereference it.
        ASSERT_TRUE(status);
        EXPECT_EQ(status->type, testCase.type);
        if (testCase.size) {
            EXPECT_EQ(status->size, *testCase.size);
        }
        EXPECT_EQ(symbolicLinkDestination(testCase.path), testCase.destination);
        EXPECT_EQ(requireLinkStatus(testCase.path, "Cannot inspect"), *status);
    }

    struct stat info {};
    ASSERT_EQ(::lstat(file.c_str(), &info), 0);
    EXPECT_EQ(linkStatus(file)->inode, static_cast<std::uint64_t>(info.st_ino));
    EXPECT_EQ(linkStatus(file)->device, static_cast<std::uint64_t>(info.st_dev));
    // The link has an inode of its own; equal numbers would mean it had been followed.
    EXPECT_NE(linkStatus(file)->inode, linkStatus(link)->inode);
}

TEST(FileStatusTest, ModificationTimeKeepsNanosecondsAndIsTheLinksOwn)
{
    const TestSupport::TempHome home;
    const std::string file = home.path() + "/file";
    const std::string link = home.path() + "/link";
    writeFileAtomically(file, "x");
    ASSERT_EQ(::symlink("file", link.c_str()), 0);
    // The first entry is the access time, which UTIME_OMIT leaves alone; the second is the
    // modification time in seconds and nanoseconds.
    const timespec fileTimes[2] = {{0, UTIME_OMIT}, {1'600'000'000, 123'456'789}};
    const timespec linkTimes[2] = {{0, UTIME_OMIT}, {1'500'000'000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), fileTimes, 0), 0);
    // Without AT_SYMLINK_NOFOLLOW this would change the file's time instead and undo the call
    // above.
    ASSERT_EQ(::utimensat(AT_FDCWD, link.c_str(), linkTimes, AT_SYMLINK_NOFOLLOW), 0);

    using namespace std::chrono;
    // The clock's own unit may be coarser than a nanosecond, so the expected time is cut to that
    // unit as well.
    EXPECT_EQ(linkStatus(file)->modificationTime.time_since_epoch(),
              duration_cast<system_clock::duration>(seconds(1'600'000'000) + nanoseconds(123'456'789)));
    // Following the link would give the file's 1'600'000'000 seconds.
    EXPECT_EQ(linkStatus(link)->modificationTime.time_since_epoch(), seconds(1'500'000'000));
    // Changing the file's status moves its change time, not back before the write.
    EXPECT_GE(linkStatus(file)->statusChangeTime, system_clock::now() - minutes(5));
}

TEST(FileStatusTest, MissingPathsAreAbsentOrAnErrorOfTheirKind)
{
    const TestSupport::TempHome home;
    writeFileAtomically(home.path() + "/file", "x");
    struct Case {
        std::string path;
        FileError::Kind kind;
    };
    // An empty path counts as not found. A path below a regular file fails with another reason
    // (ENOTDIR), so its kind is failed, yet the lenient queries answer all three alike.
    for (const Case& testCase : {Case{home.path() + "/missing", FileError::Kind::notFound},
                                 Case{std::string(), FileError::Kind::notFound},
                                 Case{home.path() + "/file/below", FileError::Kind::failed}}) {
        const std::string& path = testCase.path;
        SCOPED_TRACE(path);
        EXPECT_FALSE(linkStatus(path));
        EXPECT_FALSE(symbolicLinkDestination(path));
        EXPECT_FALSE(isWritable(path));
        try {
            (void)requireLinkStatus(path, "Cannot inspect");
            ADD_FAILURE() << "no error";
        } catch (const FileError& error) {
            EXPECT_EQ(error.kind(), testCase.kind);
            // Finding the prefix at position 0 checks how the message starts and leaves the
            // system's reason after it open. For the empty path the prefix is "Cannot inspect : ".
            EXPECT_EQ(std::string(error.what()).rfind("Cannot inspect " + path + ": ", 0), 0u) << error.what();
        }
    }
}

TEST(FileStatusTest, WritabilityAndHostName)
{
    const TestSupport::TempHome home;
    const std::string folder = home.path() + "/folder";
    // Mode 0500 lets the owner list and enter the folder but not write to it.
    createDirectories(folder, 0500);
    EXPECT_TRUE(isWritable(home.path()));
    // The superuser may write anywhere; others are held to the mode.
    EXPECT_EQ(isWritable(folder), ::geteuid() == 0);
    ::chmod(folder.c_str(), 0700);

    utsname names {};
    ASSERT_EQ(::uname(&names), 0);
    EXPECT_EQ(hostName(), std::string(names.nodename));
}
