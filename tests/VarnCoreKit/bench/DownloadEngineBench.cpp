// Throughput of the download engine against the system tools, run by hand:
//   VarnCoreKitBench [work folder]
// 1. SHA-256 of a 512 MiB file: our streaming digest against `sha256sum` on the same file
//    (warm page cache for both), with the process's peak memory after a 64 MiB and after
//    the 512 MiB digest.
// 2. Unpacking a ~200 MiB bundle: DownloadEngine::unzip against `unzip -o -q` alone, into a
//    new folder and over an existing copy (where the engine also deletes the old copy).

#include "VarnCoreKit/DownloadEngine.h"

#include "CommandKit/ProcessCommandRunner.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::uint64_t mebibyte = 1024 * 1024;
// Odd, so the sorted timings have one true middle value for median() to return.
constexpr int runs = 5;

// Writes in 1 MiB chunks from one reused buffer, so even the 512 MiB file needs little memory. The
// same seed gives the same bytes on each run, and the noise barely compresses.
void writePseudoRandomFile(const std::string& path, std::uint64_t bytes, std::uint64_t seed)
{
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    std::vector<std::uint64_t> buffer(mebibyte / sizeof(std::uint64_t));
    // Xorshift never leaves zero, so the low bit is forced on to rule out a zero state. Seeds 6
    // and 7 therefore yield the same sequence.
    std::uint64_t state = seed | 1;
    for (std::uint64_t written = 0; written < bytes; written += mebibyte) {
        for (std::uint64_t& word : buffer) {
            state ^= state << 13;  // xorshift64
            state ^= state >> 7;
            state ^= state << 17;
            word = state;
        }
        // The last chunk is cut to what remains: for 1.5 MiB the second pass writes 524288 bytes.
        stream.write(reinterpret_cast<const char*>(buffer.data()),
                     static_cast<std::streamsize>(std::min<std::uint64_t>(mebibyte, bytes - written)));
    }
}

// Compressible counterpart to the random blobs: about 25 KB a file, so 2000 of them add roughly 48
// MiB.
void writeTextFile(const std::string& path, int index)
{
    std::ofstream stream(path, std::ios::trunc);
    for (int line = 0; line < 400; ++line) {
        stream << "resource " << index << " line " << line << " lorem ipsum dolor sit amet, consectetur\n";
    }
}

// The kernel's high-water mark for resident memory, which does not drop when memory is freed.
// Returns -1 when the status file or the line is absent.
long peakResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmHWM:")) {
            // stol skips the blanks after the six-character label and stops at the unit, so
            // "VmHWM:   5120 kB" gives 5120.
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

// Sorts its own copy, leaving the caller's order alone. The list must not be empty; with five
// values it returns index 2, the third smallest.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double timed(const std::function<void()>& body)
{
    const auto start = Clock::now();
    body();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// std::exit skips the cleanup at the end of main, so the work folder stays on disk after a
// failure.
void check(const CommandKit::CommandResult& result, const std::string& what)
{
    if (!result.ok()) {
        std::cerr << what << " failed (" << result.exitCode << "): " << result.stderr << '\n';
        std::exit(1);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const fs::path work = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "varn-bench";
    // Everything already in the folder is deleted here, and the folder itself goes at the end, so
    // pass only one that can be lost.
    fs::remove_all(work);
    fs::create_directories(work);
    CommandKit::ProcessCommandRunner runner;
    const VarnCoreKit::DownloadEngine engine;

    // 1. Digest.
    const std::string small = (work / "64MiB.bin").string();
    const std::string large = (work / "512MiB.bin").string();
    writePseudoRandomFile(small, 64 * mebibyte, 7);
    writePseudoRandomFile(large, 512 * mebibyte, 11);
    // Reads the whole file once so that the first timed round does not pay for disk access.
    check(runner.run("/usr/bin/sha256sum", {large}, 600.0), "warm-up");

    // Peak memory of the digest alone, before anything else allocates.
    // (Each file twice: the allocator settles on where the read buffer lives after the first.)
    const long peakBefore = peakResidentKiB();
    (void)engine.sha256Hex(small);
    (void)engine.sha256Hex(small);
    // The small file has to come first: as the peak only rises, growth after this reading belongs
    // to the large file. A digest that streams should leave both readings close together.
    const long peakAfterSmall = peakResidentKiB();
    (void)engine.sha256Hex(large);
    (void)engine.sha256Hex(large);
    const long peakAfterLarge = peakResidentKiB();

    std::vector<double> ours;
    std::vector<double> theirs;
    std::string ourDigest;
    std::string theirDigest;
    // Both tools run in every round, so a slow spell on the machine tends to touch both. The
    // sha256sum time includes starting its process.
    for (int i = 0; i < runs; ++i) {
        theirs.push_back(timed([&] {
            const auto result = runner.run("/usr/bin/sha256sum", {large}, 600.0);
            check(result, "sha256sum");
            // The output starts with 64 hex digits, followed by the file name.
            theirDigest = result.stdout.substr(0, 64);
        }));
        ours.push_back(timed([&] { ourDigest = engine.sha256Hex(large); }));
    }
    // A median of 0.25 s gives 2048 MiB/s. These are rates, so a ratio above 1 means our digest is
    // faster.
    const double ourRate = 512.0 / median(ours);
    const double theirRate = 512.0 / median(theirs);
    std::cout << "sha256 512 MiB: ours " << ourRate << " MiB/s (median " << median(ours) << " s), sha256sum "
              << theirRate << " MiB/s (median " << median(theirs) << " s), ratio " << ourRate / theirRate
              << (ourDigest == theirDigest ? ", digests equal" : ", DIGESTS DIFFER") << '\n';
    std::cout << "peak RSS KiB: before " << peakBefore << ", after 64 MiB " << peakAfterSmall << ", after 512 MiB "
              << peakAfterLarge << '\n';

    // 2. Unpacking: 150 incompressible MiB plus ~2000 text files and some folders.
    const fs::path tree = work / "Bundle.app";
    fs::create_directories(tree / "Contents/Resources/text");
    for (int i = 0; i < 150; ++i) {
        writePseudoRandomFile((tree / "Contents/Resources" / ("blob" + std::to_string(i) + ".bin")).string(),
                              mebibyte, static_cast<std::uint64_t>(i) + 100);
    }
    for (int i = 0; i < 2000; ++i) {
        writeTextFile((tree / "Contents/Resources/text" / ("r" + std::to_string(i) + ".txt")).string(), i);
    }
    const std::string zip = (work / "bundle.zip").string();
    // Lets zip take the relative name, so entries start at Bundle.app instead of carrying the full
    // work path.
    fs::current_path(work);
    check(runner.run("/usr/bin/zip", {"-r", "-q", "-1", zip, "Bundle.app"}, 600.0), "zip");
    std::uint64_t unpackedBytes = 0;
    for (const auto& entry : fs::recursive_directory_iterator(tree)) {
        if (entry.is_regular_file()) {
            unpackedBytes += entry.file_size();
        }
    }
    std::cout << "bundle: zip " << fs::file_size(zip) / mebibyte << " MiB, unpacked " << unpackedBytes / mebibyte
              << " MiB\n";

    const std::string plainOut = (work / "plain").string();
    // Neither this folder nor its parent is created here; that is left to engine.unzip.
    const std::string dest = (work / "apps/7-bundle").string();
    check(runner.run("/usr/bin/unzip", {"-o", "-q", zip, "-d", plainOut}, 600.0), "warm-up unzip");
    fs::remove_all(plainOut);

    std::vector<double> plain;
    std::vector<double> plainOver;
    std::vector<double> fresh;
    std::vector<double> replacing;
    const auto runUnzip = [&] { check(runner.run("/usr/bin/unzip", {"-o", "-q", zip, "-d", plainOut}, 600.0), "unzip"); };
    // Order matters: the first call of each pair finds no target folder, the second finds the copy
    // just unpacked. Both deletions sit outside the timed calls and reset the state for the next
    // round.
    for (int i = 0; i < runs; ++i) {
        plain.push_back(timed(runUnzip));
        plainOver.push_back(timed(runUnzip));
        fs::remove_all(plainOut);
        fs::remove_all(dest);
        fresh.push_back(timed([&] { engine.unzip(zip, dest); }));
        replacing.push_back(timed([&] { engine.unzip(zip, dest); }));
    }
    // These ratios compare times, so here a value below 1 means the engine is faster, the reverse
    // of the digest ratio.
    std::cout << "unpack into a new folder: unzip alone " << median(plain) << " s, engine " << median(fresh)
              << " s, ratio " << median(fresh) / median(plain) << '\n';
    std::cout << "unpack over an existing copy: unzip -o alone " << median(plainOver) << " s, engine (swap and "
              << "delete the old copy) " << median(replacing) << " s, ratio " << median(replacing) / median(plainOver)
              << '\n';

    // Step out of the work folder first, or the process would be left in a directory that no
    // longer exists.
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(work);
    return 0;
}
