/*
 * Runs the download engine on real files: hashing a file, unpacking a zip over an installed tree,
 * and the time limit for unpacking. The fixture puts an old install in place first, so a success
 * has something to replace and a failure something to preserve. Failure tests take a snapshot of
 * the destination, run the unpack, then compare the snapshot and look for leftover folders beside
 * it. A derived fixture repeats this on a tiny memory disk, to run out of space or of inodes.
 */
#include "VarnCoreKit/DownloadEngine.h"

#include "VarnCoreKit/DownloadError.h"

#include "HostileBundles.h"
#include "TempHome.h"
#include "VisibleLines.h"
#include "ZipFixture.h"

#include "CommandKit/ProcessCommandRunner.h"

#include "PlatformKit/FileSystem.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/mount.h>

using namespace VarnCoreKit;
using TestSupport::makeZip;
using TestSupport::treeSnapshot;
using TestSupport::ZipEntry;
namespace fs = std::filesystem;

namespace {

class DownloadEngineTest : public ::testing::Test {
protected:
    TestSupport::TempHome home;
    DownloadEngine engine;
    std::string apps = home.file("Applications/Varn");
    std::string destination = apps + "/7-tool";
    std::string zip = home.file("bundle.zip");

    // This also creates the apps folder, which siblings() needs: iterating over a missing folder
    // throws.
    void SetUp() override
    {
        TestSupport::writeTestFile(destination + "/Old.app/Contents/Info.plist", "old");
        TestSupport::writeTestFile(destination + "/.hidden", "keep");
    }

    /// Names in the install folder other than the destination: staging or backup leftovers.
    [[nodiscard]] std::vector<std::string> siblings() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(apps)) {
            if (entry.path().filename() != "7-tool") {
                names.push_back(entry.path().filename().string());
            }
        }
        return names;
    }

    /// Runs a failing unpack and checks that it changed nothing.
    void expectRefused(const std::vector<ZipEntry>& entries, const std::string& message, DownloadError::Kind kind)
    {
        makeZip(zip, entries);
        // Taken anew for each call, so every case in a caller's loop is compared with the tree as
        // it stood just before it.
        const std::string before = treeSnapshot(destination);
        try {
            engine.unzip(zip, destination);
            // FAIL returns from this helper alone, which is why it must return void; the caller's
            // loop goes on with its next case.
            FAIL() << "unpacked " << entries.front().name;
        } catch (const DownloadError& error) {
            EXPECT_EQ(error.kind(), kind);
            EXPECT_EQ(error.message(), message);
        }
        EXPECT_EQ(treeSnapshot(destination), before);
        EXPECT_TRUE(siblings().empty());
    }
};

TEST_F(DownloadEngineTest, DigestOfEmptyAndLargerFiles)
{
    const std::string empty = home.file("empty");
    TestSupport::writeTestFile(empty, "");
    EXPECT_EQ(engine.sha256Hex(empty), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");

    // Bigger than one read chunk, so the streaming has to join chunks correctly.
    const std::string large = home.file("large");
    {
        // The inner block closes the stream, so all bytes are written out before the file is
        // hashed.
        std::ofstream stream(large, std::ios::binary);
        // The size is 3145745 bytes, so the last read is a short one for any power-of-two chunk
        // above 1 byte. The bytes repeat every 251 positions, which does not line up with such
        // chunks, so a lost or swapped chunk changes the digest. The product i * 31 stays below 98
        // million and fits an int.
        for (int i = 0; i < 3 * 1024 * 1024 + 17; ++i) {
            stream.put(static_cast<char>(i * 31 % 251));
        }
    }
    CommandKit::ProcessCommandRunner runner;
    const auto reference = runner.run("/usr/bin/sha256sum", {large}, 30.0);
    ASSERT_TRUE(reference.ok());
    // sha256sum prints 64 hex digits, then the file name; the digits alone are compared.
    EXPECT_EQ(engine.sha256Hex(large), reference.stdout.substr(0, 64));

    EXPECT_THROW((void)engine.sha256Hex(home.file("missing")), PlatformKit::FileError);
}

TEST_F(DownloadEngineTest, ReplacesDestinationWithoutLeftovers)
{
    makeZip(zip, HostileBundles::wellFormedEntries);
    engine.unzip(zip, destination);

    // The whole tree is compared, so a file left over from the old install would show as a
    // difference: the zip replaces the folder and is not merged into it.
    EXPECT_EQ(treeSnapshot(destination), HostileBundles::wellFormedTree);
    EXPECT_TRUE(siblings().empty());
    EXPECT_TRUE(fs::exists(zip)) << "the caller's zip is never removed";
}

// The tree could not be made lasting nor put back: the warnings name the destination on
// one line each, whatever its name holds.
TEST_F(DownloadEngineTest, WarningsOfAFailedRestoreShowTheNameVisibly)
{
    // The seams are shared static state. The guard resets them however the test ends, so a failed
    // check cannot leak them into the next test.
    struct SeamsGuard {
        ~SeamsGuard() { DownloadEngine::swapSeams() = {}; }
    } const guard;
    // The name holds a newline, a terminal title sequence and the right-to-left override U+202E,
    // each of which would upset a printed line.
    const std::string hostile = apps + "/7-tool\n\x1b]0;title\x07" "\xE2\x80\xAE";
    makeZip(zip, {{"New.app/Contents/Info.plist", "new"}});
    // This first unpack runs without seams and puts a tree in place, so the second has something
    // to restore.
    engine.unzip(zip, hostile);
    // The other two seams are set from inside the hook, so all steps before the flush work as
    // usual and just the way back fails.
    DownloadEngine::swapSeams().flushParent = [](const std::string& parent) {
        DownloadEngine::swapSeams().refuseExchange = true;
        DownloadEngine::swapSeams().moveInError = EIO;
        throw PlatformKit::FileError("Cannot flush to disk " + parent + ": Input/output error");
    };
    testing::internal::CaptureStderr();
    EXPECT_THROW(engine.unzip(zip, hostile), PlatformKit::FileError);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("warning: unzip dest restore failed: "), std::string::npos) << printed;
    EXPECT_TRUE(TestSupport::showsOnlyVisibleLines(printed, R"(7-tool\u000a\u001b]0;title\u0007\u202e)"));
}

TEST_F(DownloadEngineTest, UnpacksIntoMissingFolders)
{
    makeZip(zip, {{"x.txt", "x"}});
    // Neither the destination nor its parents exist, so there is no old tree to swap out.
    const std::string fresh = home.file("new/parent/dest");
    engine.unzip(zip, fresh);
    EXPECT_EQ(treeSnapshot(fresh), "x.txt=file:x\n");
}

TEST_F(DownloadEngineTest, RefusesUnsafeEntryNames)
{
    for (const std::string& name : HostileBundles::unsafeEntryNames) {
        SCOPED_TRACE(name);
        // A harmless entry comes first, so unpacking up to the bad name and then stopping would
        // already have written a file.
        expectRefused({{"fine.txt", "f"}, {name, "evil"}}, "unsafe zip entry: " + name, DownloadError::Kind::unsafeEntry);
    }
    // These lie three and two levels above the destination, where "../../../x" and "../../x" would
    // land.
    EXPECT_FALSE(fs::exists(home.file("x")));
    EXPECT_FALSE(fs::exists(home.file("Applications/x")));
}

TEST_F(DownloadEngineTest, RefusesLinksThatLeaveTheTree)
{
    for (const HostileBundles::LinkCase& testCase : HostileBundles::linkCases) {
        SCOPED_TRACE(testCase.message);
        expectRefused(testCase.entries, testCase.message, testCase.kind);
    }
}

TEST_F(DownloadEngineTest, AcceptsLinksThatStayInside)
{
    // The third field is the link target, resolved from the link's own folder. From a/c,
    // "../b/file" is a/b/file; from a, ".." is the root of the tree, the furthest up a link may
    // point.
    makeZip(zip, {{"a/b/file", "f"}, {"a/c/up", "", "../b/file"}, {"a/root", "", ".."}, {"top", "", "a/b"}});
    engine.unzip(zip, destination);
    // read_symlink returns the stored text, so this checks that targets are kept as written and
    // not resolved.
    EXPECT_EQ(fs::read_symlink(destination + "/a/c/up"), "../b/file");
    EXPECT_EQ(fs::read_symlink(destination + "/a/root"), "..");
    EXPECT_TRUE(siblings().empty());
}

TEST_F(DownloadEngineTest, FailuresLeaveDestinationUnchanged)
{
    const std::string before = treeSnapshot(destination);

    // A CRC error: the listing succeeds, the unpacking does not.
    makeZip(zip, {{"payload.bin", "CORRUPTME-CORRUPTME-CORRUPTME"}}, true);
    {
        std::fstream stream(zip, std::ios::in | std::ios::out | std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
        // The payload must appear as plain bytes in the zip for this search to work. Overwriting
        // its first letter leaves every size and the recorded checksum as they were, so the damage
        // shows when the data is unpacked, not when it is listed.
        const std::size_t at = bytes.find("CORRUPTME");
        ASSERT_NE(at, std::string::npos);
        stream.seekp(static_cast<std::streamoff>(at));
        stream.put('X');
    }
    try {
        engine.unzip(zip, destination);
        FAIL() << "unpacked a corrupt zip";
    } catch (const DownloadError& error) {
        EXPECT_EQ(error.kind(), DownloadError::Kind::unpackFailed) << error.message();
        EXPECT_TRUE(error.message().starts_with("unzip failed (")) << error.message();
        EXPECT_NE(error.message().find("): "), std::string::npos);
    }
    EXPECT_EQ(treeSnapshot(destination), before);
    EXPECT_TRUE(siblings().empty()) << "the staging folder is removed";

    TestSupport::writeTestFile(zip, "not a zip at all");
    try {
        engine.unzip(zip, destination);
        FAIL() << "unpacked garbage";
    } catch (const DownloadError& error) {
        EXPECT_EQ(error.kind(), DownloadError::Kind::listingFailed) << error.message();
        EXPECT_TRUE(error.message().starts_with("zip listing failed (")) << error.message();
        // The message must be longer than a prefix with nothing after it, which shows that a
        // reason follows.
        EXPECT_GT(error.message().size(), std::string("zip listing failed (9): ").size()) << "says why";
    }

    // An empty zip is refused as such, not as a listing failure with no reason.
    makeZip(zip, {});
    try {
        engine.unzip(zip, destination);
        FAIL() << "unpacked an empty zip";
    } catch (const DownloadError& error) {
        EXPECT_EQ(error.kind(), DownloadError::Kind::emptyZip);
        EXPECT_EQ(error.message(), "empty zip: " + zip);
    }

    const std::string missing = home.file("nothing.zip");
    try {
        engine.unzip(missing, destination);
        FAIL();
    } catch (const DownloadError& error) {
        EXPECT_EQ(error.kind(), DownloadError::Kind::zipNotFound);
        EXPECT_EQ(error.message(), "zip not found: " + missing);
    }
    // Compared with the snapshot from the start of the test, so this covers the garbage, empty and
    // missing zips together.
    EXPECT_EQ(treeSnapshot(destination), before);
    EXPECT_TRUE(siblings().empty());
}

// The replaced tree is deleted on all cores; its links are removed, never followed.
TEST_F(DownloadEngineTest, DeletingTheOldTreeNeverFollowsItsLinks)
{
    const std::string outside = home.file("outside");
    TestSupport::writeTestFile(outside + "/keep.txt", "keep");
    // 13 and 5 share no factor, so the 300 files spread over all 13 * 5 = 65 folders, giving a
    // parallel deletion many branches to work on.
    for (int index = 0; index < 300; ++index) {
        TestSupport::writeTestFile(destination + "/deep/d" + std::to_string(index % 13) + "/e"
                                       + std::to_string(index % 5) + "/f" + std::to_string(index),
                                   "x");
    }
    fs::create_directory_symlink(outside, destination + "/deep/d3/linked");
    fs::create_symlink(outside + "/keep.txt", destination + "/file-link");
    // Files such as f26 (26 % 13 = 0, 26 % 5 = 1) lie in this folder. Without write permission on
    // it, a user other than root cannot delete them until the mode is changed.
    fs::permissions(destination + "/deep/d0/e1", fs::perms::owner_read | fs::perms::owner_exec);

    makeZip(zip, {{"x.txt", "x"}});
    engine.unzip(zip, destination);
    EXPECT_EQ(treeSnapshot(destination), "x.txt=file:x\n");
    EXPECT_TRUE(siblings().empty()) << "the old tree is gone";
    EXPECT_EQ(treeSnapshot(outside), "keep.txt=file:keep\n");
}

TEST_F(DownloadEngineTest, UnpackTimeLimitGrowsWithTheUnpackedSize)
{
    constexpr std::uint64_t mebibyte = 1024 * 1024;
    const struct {
        std::uint64_t bytes;
        // The limit is 30 seconds plus one for each 10 MiB: 100 MiB gives 30 + 10 = 40, and 3072
        // MiB gives 30 + 307.2 = 337.2.
        double limit;
    } cases[] = {{0, 30}, {100 * mebibyte, 40}, {3 * 1024 * mebibyte, 30 + 10 * 30.72}};
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.bytes);
        EXPECT_DOUBLE_EQ(DownloadEngine::unpackTimeout(testCase.bytes), testCase.limit);
    }
}

// A small memory disk of its own as the install folder, filled up by the unpacking.
class FullDiskTest : public DownloadEngineTest {
protected:
    // The mount has to come before the base SetUp, as it would hide an old install written
    // earlier. Where mounting is not permitted, the skip leaves here and the test body does not
    // run.
    void SetUp() override
    {
        fs::create_directories(apps);
        const std::string options = "size=" + std::to_string(size) + ",nr_inodes=" + std::to_string(inodes);
        if (::mount("tmpfs", apps.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            GTEST_SKIP() << "cannot mount a small memory disk here: " << std::strerror(errno);
        }
        mounted = true;
        DownloadEngineTest::SetUp();
    }

    // This runs even after a skipped SetUp, hence the flag. It also runs before the fixture's
    // members are destroyed, so the disk is detached before home goes.
    void TearDown() override
    {
        if (mounted) {
            ::umount2(apps.c_str(), MNT_DETACH);
        }
    }

    /// Unpacks the entries over the destination; answers the one error it gives.
    std::string failingUnpack(const std::vector<ZipEntry>& entries)
    {
        // The zip lies outside apps, so it takes no room on the small disk.
        makeZip(zip, entries);
        const std::string before = treeSnapshot(destination);
        std::string message;
        try {
            engine.unzip(zip, destination);
            // FAIL cannot be used in a function that returns a value. After this the checks below
            // still run, and the caller gets an empty message.
            ADD_FAILURE() << "unpacked onto a full disk";
        } catch (const DownloadError& error) {
            EXPECT_EQ(error.kind(), DownloadError::Kind::unpackFailed);
            message = error.message();
        }
        EXPECT_EQ(treeSnapshot(destination), before);
        EXPECT_TRUE(siblings().empty()) << "the staging folder is removed";
        return message;
    }

    static constexpr std::size_t size = 1024 * 1024;
    static constexpr int inodes = 64;
    bool mounted = false;
};

TEST_F(FullDiskTest, NoSpaceOrNoInodesLeftIsOneShortLine)
{
    const struct {
        const char* name;
        int error;
        std::vector<ZipEntry> entries;
    } cases[] = {
        {"no space", ENOSPC, [] {
             std::vector<ZipEntry> entries;
             // 40 files of 64 KiB make 2.5 MiB for a 1 MiB disk, while their 40 inodes stay under
             // the limit of 64, so space runs out first.
             for (int index = 0; index < 40; ++index) {
                 entries.push_back({"big/f" + std::to_string(index), std::string(64 * 1024, 'a' + index % 26)});
             }
             return entries;
         }()},
        {"no inodes", ENOSPC, [] {
             std::vector<ZipEntry> entries;
             // 400 files exceed the 64 inodes long before their single bytes fill the disk.
             for (int index = 0; index < 400; ++index) {
                 entries.push_back({"many/f" + std::to_string(index), "x"});
             }
             return entries;
         }()},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const std::string message = failingUnpack(testCase.entries);
        // Both limits end in ENOSPC, so both cases expect the system's text for that error between
        // the brackets.
        EXPECT_TRUE(message.starts_with("unzip failed (" + std::string(std::strerror(testCase.error)) + "): "))
            << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        // Many entries can fail at once on a full disk; the cap rules out a message that lists
        // them all.
        EXPECT_LT(message.size(), 120u) << message;
    }
}

}  // namespace
