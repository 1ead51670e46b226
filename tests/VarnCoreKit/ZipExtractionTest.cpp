#include "VarnCoreKit/ZipExtraction.h"

#include "VarnCoreKit/DownloadEngine.h"
#include "VarnCoreKit/DownloadError.h"

#include "ChildProcess.h"
#include "HostileBundles.h"
#include "TempHome.h"
#include "ZipFixture.h"

#include "CommandKit/ProcessCommandRunner.h"

#include "PlatformKit/FileSystem.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace VarnCoreKit;
using TestSupport::makeZip;
using TestSupport::treeSnapshot;
using TestSupport::ZipEntry;
namespace fs = std::filesystem;

namespace {

std::string readBytes(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream << bytes;
}

void putLittleEndian32(std::string& bytes, std::size_t at, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8) {
        bytes[at++] = static_cast<char>((value >> shift) & 0xff);
    }
}

// Offsets of the fields a test alters, in the first local header and the first
// central-directory record of a zip.
constexpr std::size_t localSizeField = 22;        // uncompressed size
constexpr std::size_t localNameField = 30;        // the name's first byte
constexpr std::size_t centralSizeField = 24;      // uncompressed size
const std::string centralSignature("PK\x01\x02", 4);
constexpr std::uint64_t mebibyte = 1024 * 1024;
// What an unpacking may hold at once, whatever the zip.
constexpr std::uint64_t memoryBound = 64 * mebibyte;
// What a user may be shown in one line of error.
constexpr std::size_t longestErrorLine = 200;

// Runs python3 with the script and arguments; the script writes the zip.
void runPython(const std::string& script, const std::vector<std::string>& arguments)
{
    std::vector<std::string> all{"-c", script};
    all.insert(all.end(), arguments.begin(), arguments.end());
    CommandKit::ProcessCommandRunner runner;
    const auto made = runner.run("/usr/bin/python3", all, 300.0);
    ASSERT_TRUE(made.ok()) << made.stderr;
}

// Zips written byte by byte: stored entries whose local headers, directory records and
// end records a test sets one by one.
std::string field(std::uint64_t value, std::size_t bytes)
{
    std::string out;
    for (std::size_t index = 0; index < bytes; ++index) {
        out += static_cast<char>((value >> (8 * index)) & 0xff);
    }
    return out;
}

constexpr std::uint32_t goodCrc = 0x6c844e92;  // of "good"
constexpr std::uint32_t evilCrc = 0x8dfb3152;  // of "evil"
constexpr std::uint16_t dataDescriptorFlag = 1u << 3;
constexpr std::size_t longestComment = 0xffff;
constexpr std::size_t endSize = 22;

std::string localHeader(const std::string& name, const std::string& content, std::uint32_t crc,
                        std::uint16_t flags = 0)
{
    return field(0x04034b50, 4) + field(20, 2) + field(flags, 2) + field(0, 2) + field(0, 4) + field(crc, 4)
        + field(content.size(), 4) + field(content.size(), 4) + field(name.size(), 2) + field(0, 2) + name + content;
}

std::string centralRecord(const std::string& name, std::uint32_t crc, std::uint64_t localAt, std::uint32_t time = 0,
                          const std::string& extra = "")
{
    return field(0x02014b50, 4) + field(0x031e, 2) + field(20, 2) + field(0, 2) + field(0, 2) + field(time, 4)
        + field(crc, 4) + field(4, 4) + field(4, 4) + field(name.size(), 2) + field(extra.size(), 2) + field(0, 6)
        + field(0100644u << 16, 4) + field(localAt, 4) + name + extra;
}

std::string endRecord(std::uint64_t entries, std::uint64_t size, std::uint64_t offset, std::size_t commentLength)
{
    return field(0x06054b50, 4) + field(0, 4) + field(entries, 2) + field(entries, 2) + field(size, 4)
        + field(offset, 4) + field(commentLength, 2);
}

// A zip64 end record at `at` and its locator.
std::string zip64End(std::uint64_t at, std::uint64_t entries, std::uint64_t size, std::uint64_t offset)
{
    return field(0x06064b50, 4) + field(44, 8) + field(45, 2) + field(45, 2) + field(0, 8) + field(entries, 8)
        + field(entries, 8) + field(size, 8) + field(offset, 8) + field(0x07064b50, 4) + field(0, 4) + field(at, 8)
        + field(1, 4);
}

// An end record with a comment of the longest length, so that the zip64 locator before it
// lies just outside the last 65,557 bytes.
std::string endRecordWithLongestComment(std::uint64_t entries, std::uint64_t size, std::uint64_t offset)
{
    return endRecord(entries, size, offset, longestComment) + std::string(longestComment, ' ');
}

// Writes each piece at its offset; what lies between is a hole that takes no disk.
void writePieces(const std::string& path, const std::vector<std::pair<std::uint64_t, std::string>>& pieces)
{
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    for (const auto& [at, bytes] : pieces) {
        stream.seekp(static_cast<std::streamoff>(at));
        stream << bytes;
    }
}

std::string repeated(const std::string& text, std::size_t count)
{
    std::string result;
    result.reserve(text.size() * count);
    for (std::size_t index = 0; index < count; ++index) {
        result += text;
    }
    return result;
}

// Every byte the files below the folder hold.
std::uintmax_t bytesBelow(const std::string& folder)
{
    std::uintmax_t total = 0;
    for (const auto& item : fs::recursive_directory_iterator(folder)) {
        if (!item.is_symlink() && item.is_regular_file()) {
            total += item.file_size();
        }
    }
    return total;
}

// A zip of one entry with a fake zip64 end record hidden in its comment, naming a
// directory of `entries` records of `size` bytes at the offset that, added to the size,
// wraps to the real directory's offset.
constexpr const char* fakeEndRecordScript = R"(
import io, struct, sys, zipfile
path, entries, size = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
buffer = io.BytesIO()
with zipfile.ZipFile(buffer, "w") as z:
    z.writestr("payload.txt", "the real content")
data = bytearray(buffer.getvalue())
real_offset = struct.unpack("<I", data[-6:-2])[0]
fake_at = len(data)
offset = (real_offset - size) % (1 << 64)
fake64 = struct.pack("<IQHHIIQQQQ", 0x06064b50, 44, 45, 45, 0, 0, entries, entries, size, offset)
locator = struct.pack("<IIQI", 0x07064b50, 0, fake_at, 1)
fake_end = struct.pack("<IHHHHIIH", 0x06054b50, 0, 0, 0xffff, 0xffff, 0xffffffff, 0xffffffff, 0)
comment = fake64 + locator + fake_end
data[-2:] = struct.pack("<H", len(comment))
open(path, "wb").write(bytes(data) + comment)
)";

// Entries that each declare 2^62 bytes, so that four of them total 0 in 64 bits: three
// folders or three small files, then a file that inflates to 272 MiB. Written as a
// stream, so the sizes follow the data and the local headers have none to compare.
constexpr const char* wrappedSumScript = R"(
import io, sys, zipfile
path, kind = sys.argv[1], sys.argv[2]
class Stream(io.RawIOBase):
    def __init__(self, file): self.file = file
    def writable(self): return True
    def write(self, data): return self.file.write(data)
with open(path, "wb") as file, zipfile.ZipFile(Stream(file), "w", zipfile.ZIP_DEFLATED) as z:
    for name in (["d1/", "d2/", "d3/"] if kind == "folders" else ["f1", "f2", "f3"]):
        info = zipfile.ZipInfo(name)
        info.flag_bits |= 0x08
        z.writestr(info, "" if name.endswith("/") else "x")
    with z.open("bomb.bin", "w") as bomb:
        block = bytes(1 << 20)
        for _ in range(272): bomb.write(block)
    for info in z.infolist():
        info.file_size = 1 << 62
)";

class ZipExtractionTest : public ::testing::Test {
protected:
    TestSupport::TempHome home;
    std::string zip = home.file("bundle.zip");
    std::string staging = home.file("Applications/Varn/.unzip-7-tool");
    std::string outside = home.file("outside");

    void SetUp() override
    {
        fs::create_directories(staging);
        fs::create_directories(outside);
        TestSupport::writeTestFile(outside + "/secret", "untouched");
    }

    /// Everything in the temporary home except the staging folder's content.
    [[nodiscard]] std::string outsideStaging() const
    {
        std::string kept;
        std::istringstream lines(treeSnapshot(home.path()));
        const std::string stagingPrefix = fs::path(staging).lexically_relative(home.path()).string() + "/";
        for (std::string line; std::getline(lines, line);) {
            if (!line.starts_with(stagingPrefix)) {
                kept += line + "\n";
            }
        }
        return kept;
    }

    void extract(unsigned threads = 0) const
    {
        ZipExtraction extraction(zip);
        extraction.setThreadCount(threads);
        extraction.extractInto(staging);
    }

    /// A zip of that many one-byte files in 100 folders, "d<n % 100>/f<n>", written
    /// record by record: python's zipfile takes minutes for 300,000 entries. With a
    /// length, each path is padded to it; with `zipExtras`, each entry has the extra
    /// fields zip writes, an extended timestamp and a Unix owner (24 bytes a record).
    void makeManyEntries(std::uint64_t count, std::size_t length = 0, bool zipExtras = false) const
    {
        runPython(R"(
import struct, sys, zlib
path, count, length, extras = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4] == "1"
crc = zlib.crc32(b"x")
owner = struct.pack("<HHBBIBI", 0x7875, 11, 1, 4, 1000, 4, 1000) if extras else b""
local_extra = struct.pack("<HHBII", 0x5455, 9, 3, 1700000000, 1700000000) + owner if extras else b""
central_extra = struct.pack("<HHBI", 0x5455, 5, 3, 1700000000) + owner if extras else b""
local, central = bytearray(), bytearray()
for index in range(count):
    name = (b"d%d/f%d" % (index % 100, index)).ljust(length, b"n")
    offset = len(local)
    local += struct.pack("<IHHHHHIIIHH", 0x04034b50, 20, 0, 0, 0, 33, crc, 1, 1, len(name), len(local_extra))
    local += name + local_extra + b"x"
    central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014b50, 0x031e, 20, 0, 0, 0, 33, crc, 1, 1, len(name),
                           len(central_extra), 0, 0, 0, 0o100644 << 16, offset) + name + central_extra
start, size = len(local), len(central)
end64 = struct.pack("<IQHHIIQQQQ", 0x06064b50, 44, 45, 45, 0, 0, count, count, size, start)
locator = struct.pack("<IIQI", 0x07064b50, 0, start + size, 1)
end = struct.pack("<IHHHHIIH", 0x06054b50, 0, 0, 0xffff, 0xffff, size, start, 0)
open(path, "wb").write(bytes(local + central) + end64 + locator + end)
)",
                  {zip, std::to_string(count), std::to_string(length), zipExtras ? "1" : "0"});
    }

    /// Unpacks the zip in a child process into a memory disk where one can be had (many
    /// flushes to a busy disk take minutes), and answers the content of `readBack` there.
    [[nodiscard]] TestSupport::ChildOutcome unpackedOnAMemoryDisk(const std::string& readBack, unsigned threads = 0)
    {
        const std::string memoryDisk = home.file("memory-disk");
        fs::create_directories(memoryDisk);
        const bool mounted = ::mount("tmpfs", memoryDisk.c_str(), "tmpfs", 0, "size=256m") == 0;
        const std::string manyStaging = memoryDisk + "/.unzip-many";
        fs::create_directories(manyStaging);
        const TestSupport::ChildOutcome unpacked = TestSupport::measuredInChild(
            [&] {
                ZipExtraction extraction(zip);
                extraction.setThreadCount(threads);
                extraction.extractInto(manyStaging);
                return readBytes(manyStaging + "/" + readBack);
            },
            std::chrono::seconds(240));
        if (mounted) {
            ::umount2(memoryDisk.c_str(), MNT_DETACH);
        } else {
            fs::remove_all(manyStaging);
        }
        return unpacked;
    }

    /// The message an unpacking of the zip refuses it with, or "unpacked".
    [[nodiscard]] std::string refusal() const
    {
        try {
            extract();
            return "unpacked";
        } catch (const DownloadError& error) {
            return error.message();
        }
    }

    /// Runs an extraction of the zip as it is on disk that must fail with this kind and a
    /// message that starts so; nothing outside the staging folder may change.
    void expectRefused(DownloadError::Kind kind, const std::string& messageStart)
    {
        const std::string before = outsideStaging();
        try {
            extract();
            FAIL() << "unpacked";
        } catch (const DownloadError& error) {
            EXPECT_EQ(error.kind(), kind) << error.message();
            EXPECT_TRUE(error.message().starts_with(messageStart)) << error.message();
            EXPECT_EQ(error.message().find('\n'), std::string::npos) << "one line";
            EXPECT_LE(error.message().size(), longestErrorLine) << error.message();
        }
        EXPECT_EQ(outsideStaging(), before);
    }

    [[nodiscard]] mode_t modeOf(const std::string& relative) const
    {
        struct stat info {};
        EXPECT_EQ(::lstat((staging + "/" + relative).c_str(), &info), 0) << relative;
        return info.st_mode & 07777;
    }
};

TEST_F(ZipExtractionTest, UnpacksTheSameTreeOnOneThreadAndOnMany)
{
    std::vector<ZipEntry> entries = HostileBundles::wellFormedEntries;
    // Enough files of mixed sizes that threads take turns, some bigger than one chunk.
    std::map<std::string, std::string> more;
    for (int index = 0; index < 60; ++index) {
        const std::string name = "many/" + std::to_string(index % 7) + "/f" + std::to_string(index);
        std::string contents(static_cast<std::size_t>((index * 7919) % 300'000), static_cast<char>('a' + index % 26));
        entries.push_back({name, contents});
        more[name] = contents;
    }
    makeZip(zip, entries);
    std::vector<std::string> trees;
    for (const unsigned threads : {1u, 8u}) {
        SCOPED_TRACE(threads);
        fs::remove_all(staging);
        fs::create_directories(staging);
        extract(threads);
        trees.push_back(treeSnapshot(staging));
        std::istringstream lines(HostileBundles::wellFormedTree);
        for (std::string line; std::getline(lines, line);) {
            EXPECT_NE(trees.back().find(line + "\n"), std::string::npos) << line;
        }
        for (const auto& [name, contents] : more) {
            ASSERT_EQ(readBytes(staging + "/" + name), contents) << name;
        }
    }
    EXPECT_TRUE(trees.front() == trees.back());
}

TEST_F(ZipExtractionTest, GivesTheWellFormedBundleItsExactTree)
{
    makeZip(zip, HostileBundles::wellFormedEntries);
    extract();
    EXPECT_EQ(treeSnapshot(staging), HostileBundles::wellFormedTree);
}

// The install deletes its download as soon as the tree no longer needs it, before the
// flush, so that the zip's bytes are never written to disk for nothing.
TEST_F(ZipExtractionTest, HandsBackTheZipClosedOnceEveryEntryIsWritten)
{
    const auto openDescriptorsOfTheZip = [this] {
        int count = 0;
        const fs::path target = fs::canonical(zip);
        for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
            std::error_code error;
            count += fs::read_symlink(entry.path(), error) == target ? 1 : 0;
        }
        return count;
    };
    makeZip(zip, HostileBundles::wellFormedEntries);
    ZipExtraction extraction(zip);
    ASSERT_EQ(openDescriptorsOfTheZip(), 1);
    int calls = 0;
    extraction.extractInto(staging, [&] {
        ++calls;
        EXPECT_EQ(openDescriptorsOfTheZip(), 0);
        EXPECT_EQ(treeSnapshot(staging), HostileBundles::wellFormedTree) << "read before every entry was written";
        fs::remove(zip);
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(treeSnapshot(staging), HostileBundles::wellFormedTree);
    EXPECT_THROW(extraction.extractInto(home.file("again")), std::logic_error);

    // An unpacking that fails keeps the zip for its caller, who deletes it anyway.
    makeZip(zip, {{"payload.bin", "CORRUPTME-CORRUPTME-CORRUPTME"}}, true);
    std::string bytes = readBytes(zip);
    bytes[bytes.find("CORRUPTME")] = 'X';
    writeBytes(zip, bytes);
    fs::remove_all(staging);
    fs::create_directories(staging);
    EXPECT_THROW(ZipExtraction(zip).extractInto(staging, [&] { ++calls; }), DownloadError);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(fs::exists(zip));
}

TEST_F(ZipExtractionTest, MasksModesWith022AndDropsSpecialBits)
{
    makeZip(zip, {{"bin/tool", "x", std::nullopt, 0755},
                  {"shared", "x", std::nullopt, 0666},
                  {"setuid", "x", std::nullopt, 04755},
                  {"private", "x", std::nullopt, 0600},
                  {"readonly", "x", std::nullopt, 0444},
                  {"folder/", ""}});
    // Whatever the umask: it takes bits off what is created, never off the stored modes.
    for (const mode_t umask : {mode_t{022}, mode_t{077}, mode_t{0}}) {
        SCOPED_TRACE(umask);
        fs::remove_all(staging);
        fs::create_directories(staging);
        const mode_t saved = ::umask(umask);
        extract();
        ::umask(saved);
        EXPECT_EQ(modeOf("bin/tool"), 0755u);
        EXPECT_EQ(modeOf("shared"), 0644u);
        EXPECT_EQ(modeOf("setuid"), 0755u);
        EXPECT_EQ(modeOf("private"), 0600u);
        EXPECT_EQ(modeOf("readonly"), 0444u);
        EXPECT_EQ(modeOf("folder"), 0755u);
    }
}

TEST_F(ZipExtractionTest, LaterEntryOfOneNameWins)
{
    makeZip(zip, {{"x", "first"},
                  {"d/f", "one"},
                  {"x", "second"},
                  {"d/f", "two"},
                  {"swap", "a file"},
                  {"swap", "", "x"},
                  {"./d//g", "normalised"},
                  {"d/g", "plain"}});
    extract();
    EXPECT_EQ(treeSnapshot(staging), "d=dir\nd/f=file:two\nd/g=file:plain\nswap=link:x\nx=file:second\n");
}

TEST_F(ZipExtractionTest, RefusesWhatTheInstallRefuses)
{
    for (const std::string& name : HostileBundles::unsafeEntryNames) {
        SCOPED_TRACE(name);
        makeZip(zip, {{"fine.txt", "f"}, {name, "evil"}});
        expectRefused(DownloadError::Kind::unsafeEntry, "unsafe zip entry: " + name);
        EXPECT_TRUE(fs::is_empty(staging)) << "judged before anything is created";
    }
    for (const HostileBundles::LinkCase& testCase : HostileBundles::linkCases) {
        SCOPED_TRACE(testCase.message);
        fs::remove_all(staging);
        fs::create_directories(staging);
        makeZip(zip, testCase.entries);
        const std::string before = outsideStaging();
        try {
            extract();
            FAIL() << "unpacked";
        } catch (const DownloadError& error) {
            EXPECT_EQ(error.kind(), testCase.kind);
            EXPECT_EQ(error.message(), testCase.message);
        }
        EXPECT_EQ(outsideStaging(), before);
    }

    makeZip(zip, {});
    expectRefused(DownloadError::Kind::emptyZip, "empty zip: " + zip);
    writeBytes(zip, "not a zip at all");
    expectRefused(DownloadError::Kind::listingFailed, "zip listing failed (Not a zip archive): " + zip);
    fs::remove(zip);
    expectRefused(DownloadError::Kind::zipNotFound, "zip not found: " + zip);
}

TEST_F(ZipExtractionTest, RefusesDamagedAndEncryptedZips)
{
    struct Case {
        std::string what;
        std::function<void()> make;
        DownloadError::Kind kind;
        std::string messageStart;
    };
    const std::vector<Case> cases = {
        {"a CRC mismatch",
         [&] {
             makeZip(zip, {{"payload.bin", "CORRUPTME-CORRUPTME-CORRUPTME"}}, true);
             std::string bytes = readBytes(zip);
             bytes[bytes.find("CORRUPTME")] = 'X';
             writeBytes(zip, bytes);
         },
         DownloadError::Kind::unpackFailed, "unzip failed (CRC error): payload.bin"},
        {"a truncated zip",
         [&] {
             makeZip(zip, {{"a.bin", std::string(100'000, 'a')}, {"b.bin", std::string(100'000, 'b')}}, true);
             std::string bytes = readBytes(zip);
             writeBytes(zip, bytes.substr(0, bytes.size() / 2));
         },
         DownloadError::Kind::listingFailed, "zip listing failed ("},
        {"a local header with another name",
         [&] {
             makeZip(zip, {{"name.txt", "content"}});
             std::string bytes = readBytes(zip);
             ASSERT_EQ(bytes.substr(localNameField, 8), "name.txt");
             bytes[localNameField] = 'N';
             writeBytes(zip, bytes);
         },
         DownloadError::Kind::listingFailed, "zip listing failed (local header of name.txt differs from the central directory): "},
        {"a local header with another size",
         [&] {
             makeZip(zip, {{"name.txt", "content"}});
             std::string bytes = readBytes(zip);
             putLittleEndian32(bytes, localSizeField, 1'000'000);
             writeBytes(zip, bytes);
         },
         DownloadError::Kind::listingFailed, "zip listing failed (local header of name.txt differs from the central directory): "},
        {"an encrypted entry",
         [&] {
             TestSupport::writeTestFile(home.file("plain/secret.txt"), "classified");
             CommandKit::ProcessCommandRunner runner;
             const auto result =
                 runner.run("/usr/bin/zip", {"-q", "-j", "-P", "password", zip, home.file("plain/secret.txt")}, 30.0);
             ASSERT_TRUE(result.ok()) << result.stderr;
         },
         DownloadError::Kind::unpackFailed, "unzip failed (encrypted entry): secret.txt"},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        fs::remove(zip);
        testCase.make();
        expectRefused(testCase.kind, testCase.messageStart);
    }
}

TEST_F(ZipExtractionTest, RefusesZipBombs)
{
    // Honest about its size: 300 MiB of zeros from a zip of well under 1 MiB, refused
    // from the directory alone.
    CommandKit::ProcessCommandRunner runner;
    const auto made = runner.run("/usr/bin/python3",
                                 {"-c",
                                  "import sys, zipfile\n"
                                  "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                                  "    with z.open('zeros.bin', 'w', force_zip64=True) as f:\n"
                                  "        block = bytes(1 << 20)\n"
                                  "        for _ in range(300): f.write(block)\n",
                                  zip},
                                 120.0);
    ASSERT_TRUE(made.ok()) << made.stderr;
    ASSERT_LT(fs::file_size(zip), 1024u * 1024);
    expectRefused(DownloadError::Kind::unpackFailed, "unzip failed (unpacks to 314572800 bytes, above the bound of ");
    EXPECT_TRUE(fs::is_empty(staging));

    // Lying about it in both headers: inflation stops just past the declared size.
    makeZip(zip, {{"bomb.bin", std::string(4 * 1024 * 1024, 'z')}});
    std::string bytes = readBytes(zip);
    putLittleEndian32(bytes, localSizeField, 1024);
    putLittleEndian32(bytes, bytes.find(centralSignature) + centralSizeField, 1024);
    writeBytes(zip, bytes);
    expectRefused(DownloadError::Kind::unpackFailed, "unzip failed (");
    const std::string written = staging + "/bomb.bin";
    EXPECT_TRUE(!fs::exists(written) || fs::file_size(written) <= 1024u) << fs::file_size(written);
}

TEST_F(ZipExtractionTest, WritesNoMoreThanTheBoundWhateverTheSizesAddUpTo)
{
    zip = home.file(std::string(120, 'z') + ".zip");  // shown cut to its longest
    for (const std::string kind : {"folders", "files"}) {
        SCOPED_TRACE(kind);
        fs::remove_all(staging);
        fs::create_directories(staging);
        runPython(wrappedSumScript, {zip, kind});
        ASSERT_LT(fs::file_size(zip), mebibyte);
        expectRefused(DownloadError::Kind::unpackFailed, "unzip failed (unpacks to more than ");
        EXPECT_LE(bytesBelow(staging), ZipExtraction::unpackedBound(fs::file_size(zip)));
    }
}

TEST_F(ZipExtractionTest, ReadsTheDirectoryTheUnpackingReads)
{
    // Another end record in the comment that claims no entries: a checker that took it
    // would compare nothing while the real entry was unpacked.
    runPython(fakeEndRecordScript, {zip, "0", "0"});
    expectRefused(DownloadError::Kind::listingFailed,
                  "zip listing failed (more than one end of central directory): ");
    EXPECT_TRUE(fs::is_empty(staging));

    // One that claims a directory of 1 GiB in a zip of a few hundred bytes, its offset
    // wrapping around to the real one: nothing is read or allocated for it.
    runPython(fakeEndRecordScript, {zip, "1", std::to_string(1024 * mebibyte)});
    ASSERT_LT(fs::file_size(zip), 300u);
    const TestSupport::ChildOutcome outcome =
        TestSupport::measuredInChild([&] { return refusal(); }, std::chrono::seconds(120));
    ASSERT_TRUE(outcome.endedInTime) << outcome.output;
    EXPECT_TRUE(outcome.output.starts_with("zip listing failed (")) << outcome.output;
    EXPECT_LT(outcome.peakBytes, memoryBound);
}

TEST_F(ZipExtractionTest, ChecksTheDirectoryLibzipReadsAndBoundsItBeforeItDoes)
{
    using Pieces = std::vector<std::pair<std::uint64_t, std::string>>;
    const std::string good = localHeader("a.txt", "good", goodCrc);
    const std::string goodRecord = centralRecord("a.txt", goodCrc, 0);
    writePieces(zip, {{0, good + goodRecord + endRecord(1, goodRecord.size(), good.size(), 0)}});
    extract();
    EXPECT_EQ(treeSnapshot(staging), "a.txt=file:good\n") << "the bytes make a zip libzip unpacks";

    // libzip looks for end records in the last 65,577 bytes and, of all it can read, keeps
    // the one whose directory reaches furthest; a locator just before the last 65,557
    // bytes, or a record that holds with another local header, sends it elsewhere.
    const std::string evil = localHeader("b.txt", "evil", evilCrc);
    const std::string evilRecord = centralRecord("a.txt", evilCrc, good.size());
    const std::uint64_t decoyAt = good.size() + evil.size();
    const std::uint64_t end64At = decoyAt + 2 * goodRecord.size();
    const std::string evilUnderItsName = localHeader("a.txt", "evil", evilCrc);
    // The local header's time differs from this record's: libzip finds it inconsistent.
    const std::string staleRecord = centralRecord("a.txt", goodCrc, 0, 1);
    const std::string hiddenRecord = centralRecord("a.txt", evilCrc, good.size());
    const std::uint64_t manyEntries = ZipExtraction::maxEntries + 1;
    const std::uint64_t manyEntriesSize = manyEntries * goodRecord.size();
    const std::uint64_t oversize = ZipExtraction::maxDirectoryBytes + 1;
    // Records full of empty extra fields, each of which libzip holds in an allocation of
    // its own: a third of the bound in bytes, many times that in memory.
    const std::string fullRecord = centralRecord("a.txt", goodCrc, 0, 0, repeated(field(0x7777, 4), 16'383));
    const std::uint64_t manyFieldRecords = ZipExtraction::maxDirectoryBytes / 3 / fullRecord.size();
    const std::string manyFields = repeated(fullRecord, manyFieldRecords);
    struct Case {
        std::string what;
        Pieces pieces;
        DownloadError::Kind kind;
        std::string messageStart;
    };
    const std::vector<Case> cases = {
        {"a zip64 locator just before the last 65,557 bytes",
         {{0, good + evil + goodRecord + evilRecord
                  + zip64End(end64At, 1, evilRecord.size(), decoyAt + goodRecord.size())
                  + endRecordWithLongestComment(1, goodRecord.size(), decoyAt)}},
         DownloadError::Kind::listingFailed,
         "zip listing failed (local header of a.txt differs from the central directory): "},
        {"a second end record inside the comment",
         {{0, good + evilUnderItsName + staleRecord + hiddenRecord
                  + endRecord(1, staleRecord.size(), decoyAt, endSize + 8)
                  + endRecord(1, hiddenRecord.size(), decoyAt + staleRecord.size(), 0) + "trailing"}},
         DownloadError::Kind::listingFailed, "zip listing failed (more than one end of central directory): "},
        {"a local header with another CRC before a data descriptor",
         {{0, localHeader("a.txt", "good", evilCrc, dataDescriptorFlag) + goodRecord
                  + endRecord(1, goodRecord.size(), good.size(), 0)}},
         DownloadError::Kind::listingFailed,
         "zip listing failed (local header of a.txt differs from the central directory): "},
        {"a zip64 entry count above the bound behind that locator",
         {{0, goodRecord},
          {manyEntriesSize, zip64End(manyEntriesSize, manyEntries, manyEntriesSize, 0)
                                + endRecordWithLongestComment(0, 0, 0)}},
         DownloadError::Kind::unpackFailed,
         "unzip failed (holds " + std::to_string(manyEntries) + " entries, above the bound of "},
        {"a central directory above its bound",
         {{0, goodRecord}, {oversize, endRecord(1, oversize, 0, 0)}},
         DownloadError::Kind::unpackFailed,
         "unzip failed (central directory of " + std::to_string(oversize) + " bytes, above the bound of "},
        {"a central directory of many small extra fields",
         {{0, good + manyFields + endRecord(manyFieldRecords, manyFields.size(), good.size(), 0)}},
         DownloadError::Kind::unpackFailed,
         "unzip failed (central directory of " + std::to_string(manyFields.size()) + " bytes, "
             + std::to_string(manyFieldRecords * 16'383) + " extra fields, above the bound of "},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        fs::remove_all(staging);
        fs::create_directories(staging);
        writePieces(zip, testCase.pieces);
        expectRefused(testCase.kind, testCase.messageStart);
        EXPECT_TRUE(fs::is_empty(staging));
    }
}

TEST_F(ZipExtractionTest, RefusesPathsNoFileSystemHoldsBeforeCreatingAnything)
{
    struct Case {
        std::string what;
        std::vector<std::string> names;
    };
    const std::vector<Case> cases = {
        // 64 KB each, 32,000 one-letter folders deep.
        {"two deep names", {"a/" + repeated("x/", 31'998) + "f", "b/" + repeated("x/", 31'998) + "f"}},
        // Short enough for the zip, not below the staging folder.
        {"2,040 nested folders", {repeated("x/", 2'040) + "f"}},
        {"a name of 256 bytes", {"ok/" + std::string(256, 'n')}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        fs::remove_all(staging);
        fs::create_directories(staging);
        std::vector<ZipEntry> entries;
        for (const std::string& name : testCase.names) {
            entries.push_back({name, "deep"});
        }
        makeZip(zip, entries, true);
        const TestSupport::ChildOutcome outcome =
            TestSupport::measuredInChild([&] { return refusal(); }, std::chrono::seconds(120));
        ASSERT_TRUE(outcome.endedInTime) << outcome.output;
        EXPECT_LT(outcome.seconds, 10.0) << "judged from the names alone";
        EXPECT_LT(outcome.peakBytes, memoryBound);
        EXPECT_TRUE(outcome.output.starts_with("unzip failed (" + std::string(std::strerror(ENAMETOOLONG)) + "): "
                                               + testCase.names.front().substr(0, 20)))
            << outcome.output.substr(0, 300);
        EXPECT_LT(outcome.output.size(), longestErrorLine);
        EXPECT_TRUE(fs::is_empty(staging));
    }
}

TEST_F(ZipExtractionTest, ScarceThreadsGiveOneLineOrFewerThreads)
{
    std::vector<ZipEntry> entries;
    for (int index = 0; index < 40; ++index) {
        entries.push_back({"files/f" + std::to_string(index), std::string(1000, static_cast<char>('a' + index % 26))});
    }
    makeZip(zip, entries);
    const std::string expected = treeSnapshot([&] {
        extract();
        return staging;
    }());
    // Run as root, as the tests are, a process limit binds nothing: the seam fails thread
    // starts as the system does under one.
    for (const int startsLeft : {0, 1, 3}) {
        SCOPED_TRACE(startsLeft);
        fs::remove_all(staging);
        fs::create_directories(staging);
        const TestSupport::ChildOutcome outcome = TestSupport::measuredInChild(
            [&] {
                ZipExtraction::threadSeam().startsLeft = startsLeft;
                const std::string message = refusal();
                return message == "unpacked" ? treeSnapshot(staging) : message;
            },
            std::chrono::seconds(120));
        ASSERT_TRUE(outcome.endedInTime) << "no thread is left waiting for ever";
        // The calling thread writes too: without a thread to spare the zip still unpacks.
        EXPECT_EQ(outcome.output, expected);
    }
}

// The directories of these cases take seconds to write and read under the sanitizers,
// so unpacking and planning are tests of their own.
TEST_F(ZipExtractionTest, ManyEntriesUnpackWithinTheMemoryBound)
{
    // Each writing thread holds its own copy of the directory: 30,000 entries on every
    // core would take far more than the bound.
    makeManyEntries(30'000);
    const TestSupport::ChildOutcome unpacked = unpackedOnAMemoryDisk("d99/f29999");
    ASSERT_TRUE(unpacked.endedInTime);
    EXPECT_EQ(unpacked.output, "x");
    EXPECT_LT(unpacked.peakBytes, memoryBound);
}

TEST_F(ZipExtractionTest, ManyEntriesArePlannedWithinTheMemoryBoundOrRefused)
{
    // The most entries accepted are planned within the bound; more are refused from the
    // end record alone, before anything holds their directory.
    const std::uint64_t most = ZipExtraction::maxEntries;
    for (const std::uint64_t count : {most, most + 1, std::uint64_t{300'000}}) {
        SCOPED_TRACE(count);
        makeManyEntries(count);
        const TestSupport::ChildOutcome planned = TestSupport::measuredInChild(
            [&] {
                const ZipExtraction extraction(zip);
                return std::string("planned");
            },
            std::chrono::seconds(240));
        ASSERT_TRUE(planned.endedInTime) << planned.output;
        EXPECT_EQ(planned.output, count <= ZipExtraction::maxEntries
                                      ? "planned"
                                      : "unzip failed (holds " + std::to_string(count) + " entries, above the bound of "
                                            + std::to_string(ZipExtraction::maxEntries) + "): " + zip);
        EXPECT_LT(planned.peakBytes, memoryBound);
    }
}

TEST_F(ZipExtractionTest, UnpacksTheDirectoryOfManyLongPathsWithTheExtraFieldsZipWrites)
{
    // Paths of 200 bytes, an extended timestamp and a Unix owner each, as real bundles
    // have them: 35,000 entries make a directory of 9.45 MB. The directory bound allows
    // such records for as many entries as the entry bound does (the benchmarks unpack
    // 100,000 of them).
    constexpr std::uint64_t count = 35'000;
    makeManyEntries(count, 200, true);
    ASSERT_GT(count * (46 + 200 + 24), 9 * mebibyte);
    const TestSupport::ChildOutcome unpacked = unpackedOnAMemoryDisk("d99/f34999" + std::string(190, 'n'));
    ASSERT_TRUE(unpacked.endedInTime);
    EXPECT_EQ(unpacked.output, "x");
    EXPECT_LT(unpacked.peakBytes, memoryBound);
}

TEST_F(ZipExtractionTest, BoundsTheDecompressorsMemoryWhateverTheCores)
{
    // bzip2 entries of 1 MiB: each decompressor holds 3.7 MB for the largest blocks.
    // Emulated 32 cores, one decompressor each, would hold 118 MB.
    runPython(R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_BZIP2, compresslevel=9) as z:
    for index in range(40):
        z.writestr("f%d" % index, b"".join(b"%d:%d " % (index, line) for line in range(120000))[:1 << 20])
)",
              {zip});
    const TestSupport::ChildOutcome unpacked = unpackedOnAMemoryDisk("f39", 32);
    ASSERT_TRUE(unpacked.endedInTime) << unpacked.output;
    EXPECT_TRUE(unpacked.output.starts_with("39:0 39:1 ")) << unpacked.output.substr(0, 200);
    EXPECT_LT(unpacked.peakBytes, memoryBound);
}

TEST_F(ZipExtractionTest, GivesTheUnpackedRootAFolderModeWhateverTheUmask)
{
    makeZip(zip, {{"Tool.app/tool", "x", std::nullopt, 0755}});
    const std::string destination = home.file("Applications/Varn/7-tool");
    const mode_t saved = ::umask(0);
    std::string failure;
    try {
        DownloadEngine().unzip(zip, destination);
    } catch (const std::exception& error) {
        failure = error.what();
    }
    ::umask(saved);
    ASSERT_EQ(failure, "");
    struct stat info {};
    ASSERT_EQ(::lstat(destination.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0755u);
}

TEST_F(ZipExtractionTest, NeverWritesThroughALink)
{
    // A link to a folder, then a file through it: refused before anything is created.
    makeZip(zip, {{"real/", ""}, {"lib", "", "real"}, {"lib/x", "evil"}});
    expectRefused(DownloadError::Kind::unpackFailed, "unzip failed (entry below the symbolic link lib): lib/x");
    EXPECT_TRUE(fs::is_empty(staging));

    makeZip(zip, {{"out", "", outside}, {"out/secret", "overwritten"}});
    expectRefused(DownloadError::Kind::unpackFailed, "unzip failed (entry below the symbolic link out): out/secret");

    // A link already in the staging folder is not followed either, at any depth.
    for (const std::string& name : {std::string("out/secret"), std::string("out/new/file")}) {
        SCOPED_TRACE(name);
        fs::remove_all(staging);
        fs::create_directories(staging);
        fs::create_symlink(outside, staging + "/out");
        makeZip(zip, {{name, "overwritten"}});
        expectRefused(DownloadError::Kind::unpackFailed, "unzip failed (");
        EXPECT_EQ(readBytes(outside + "/secret"), "untouched");
    }
}

TEST_F(ZipExtractionTest, AFailingDiskGivesOneShortLine)
{
    std::vector<ZipEntry> entries;
    for (int index = 0; index < 200; ++index) {
        entries.push_back({"files/f" + std::to_string(index), std::string(64 * 1024, 'z')});
    }
    makeZip(zip, entries);
    // A file-size limit fails every write past 16 KiB as a full disk would.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = 16 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    std::string message;
    try {
        extract();
    } catch (const DownloadError& error) {
        message = error.message();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_TRUE(message.starts_with("unzip failed (" + std::string(std::strerror(EFBIG)) + "): files/f")) << message;
    EXPECT_EQ(message.find('\n'), std::string::npos);
    EXPECT_LT(message.size(), 120u) << message;
}

TEST_F(ZipExtractionTest, BoundGrowsWithTheZip)
{
    constexpr std::uint64_t mebibyte = 1024 * 1024;
    EXPECT_EQ(ZipExtraction::unpackedBound(0), 256 * mebibyte);
    EXPECT_EQ(ZipExtraction::unpackedBound(mebibyte), 256 * mebibyte);
    EXPECT_EQ(ZipExtraction::unpackedBound(200 * mebibyte), 20'000 * mebibyte);
    EXPECT_EQ(ZipExtraction::unpackedBound(UINT64_MAX / 2), UINT64_MAX);
}

}  // namespace
