#include "VarnCoreKit/ZipExtraction.h"

#include "VarnCoreKit/DownloadError.h"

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

TEST_F(ZipExtractionTest, MasksModesWith022AndDropsSpecialBits)
{
    makeZip(zip, {{"bin/tool", "x", std::nullopt, 0755},
                  {"shared", "x", std::nullopt, 0666},
                  {"setuid", "x", std::nullopt, 04755},
                  {"private", "x", std::nullopt, 0600},
                  {"readonly", "x", std::nullopt, 0444}});
    extract();
    EXPECT_EQ(modeOf("bin/tool"), 0755u);
    EXPECT_EQ(modeOf("shared"), 0644u);
    EXPECT_EQ(modeOf("setuid"), 0755u);
    EXPECT_EQ(modeOf("private"), 0600u);
    EXPECT_EQ(modeOf("readonly"), 0444u);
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
