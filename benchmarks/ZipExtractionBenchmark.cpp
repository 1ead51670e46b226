// Times the in-process parallel unpacking of a bundle against `unzip -q` into a staging
// folder, the step that takes most of an install's time. The bundle is generated once in a
// temporary folder in the shape of a large product: 4 large files, about 5,000 small ones
// in nested folders, a few relative links; about 200 MiB zipped. Each of at least 7 pairs
// runs both after a `sync`, alternating which goes first; the program prints each pair,
// the median times and ratios, and the peak memory of an unpacking (measured in a child
// process of its own). Then it unpacks, into /dev/shm where there is one, zips whose
// central directory is as large as the bounds allow or larger: 100,000 entries with short
// names and with the longest names accepted, and hostile ones that are refused; it prints
// the peak memory of each. Exits 1 when an unpacking is slower than half of `unzip -q`,
// uses 140 MiB of memory or more (accepted or refused), or gives another tree than `unzip`.
//
//   cmake --build build/release --target zip_extraction_benchmark
//   build/release/benchmarks/zip_extraction_benchmark [pairs | directories]
//
// With "directories", only the zips with large directories are unpacked.

#include "BenchmarkSupport.h"

#include "VarnCoreKit/ZipExtraction.h"

#include "CommandKit/ProcessCommandRunner.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using BenchmarkSupport::check;
using BenchmarkSupport::median;
using BenchmarkSupport::summarize;

namespace {

constexpr double ratioLimit = 0.5;
constexpr long memoryLimitKiB = 140 * 1024;

double secondsOf(const std::function<void()>& work)
{
    const auto started = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

void freshFolder(const std::string& path)
{
    fs::remove_all(path);
    fs::create_directories(path);
}

struct Unpacking {
    long peakKiB = 0;
    bool unpacked = false;
};

// Unpacks in a child process so its peak memory is the unpacking's alone.
Unpacking extractInChild(const std::string& zip, const std::string& staging)
{
    const pid_t child = ::fork();
    check(child >= 0, "fork");
    if (child == 0) {
        try {
            VarnCoreKit::ZipExtraction(zip).extractInto(staging);
            std::_Exit(0);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "extraction failed: %s\n", error.what());
            std::_Exit(1);
        }
    }
    int status = 0;
    rusage usage{};
    check(::wait4(child, &status, 0, &usage) == child, "wait4");
    check(WIFEXITED(status), "the extraction ended by a signal");
    return {usage.ru_maxrss, WEXITSTATUS(status) == 0};
}

// A zip64 zip of `count` one-byte stored files whose names are `length` bytes long, in
// parts of at most 200 bytes, each with `fields` extra fields of one byte in the
// directory. With "hidden", the end record's comment is as long as it can be, so that
// the zip64 locator lies just before the last 65,557 bytes.
constexpr const char* directoryGenerator = R"(
import struct, sys, zlib
path, count, length, fields = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
hidden = sys.argv[5] == "hidden"
extra = struct.pack("<HHB", 0x7777, 1, 0) * fields
crc = zlib.crc32(b"x")
local, central = bytearray(), bytearray()
for index in range(count):
    name = (b"d%d/f%d-" % (index % 100, index)).ljust(length, b"n")
    name = b"/".join(name[at:at + 200] for at in range(0, len(name), 200))
    offset = len(local)
    local += struct.pack("<IHHHHHIIIHH", 0x04034b50, 20, 0, 0, 0, 33, crc, 1, 1, len(name), 0) + name + b"x"
    central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014b50, 0x031e, 20, 0, 0, 0, 33, crc, 1, 1, len(name),
                           len(extra), 0, 0, 0, 0o100644 << 16, offset) + name + extra
start, size = len(local), len(central)
end64 = struct.pack("<IQHHIIQQQQ", 0x06064b50, 44, 45, 45, 0, 0, count, count, size, start)
locator = struct.pack("<IIQI", 0x07064b50, 0, start + size, 1)
comment = b" " * (0xffff if hidden else 0)
end = struct.pack("<IHHHHIIH", 0x06054b50, 0, 0, 0xffff, 0xffff, 0xffffffff, 0xffffffff, len(comment))
open(path, "wb").write(bytes(local + central) + end64 + locator + end + comment)
)";

struct DirectoryCase {
    const char* what;
    int count;
    int nameLength;
    int fields;
    bool hidden;
    bool accepted;
};

// The largest directories the bounds accept, and some they refuse.
constexpr DirectoryCase directoryCases[] = {
    {"100,000 entries, names of 12 bytes", 100'000, 12, 0, false, true},
    {"100,000 entries, names of 12 bytes, an extra field each", 100'000, 12, 1, false, true},
    {"100,000 entries, paths of 200 bytes, two extra fields each", 100'000, 200, 2, false, true},
    {"100,000 entries, names of 278 bytes in two parts (the most the bound allows)", 100'000, 278, 0, false, true},
    {"100,000 entries, names of 255 bytes in two parts, two extra fields each", 100'000, 255, 2, false, true},
    {"100,000 entries, names of 12 bytes, three extra fields each", 100'000, 12, 3, false, false},
    {"100,000 entries, names of 1 KB", 100'000, 1024, 0, false, false},
    {"100 entries of 13,107 extra fields each", 100, 12, 13'107, false, false},
    {"300,000 entries behind a zip64 locator just before the last 65,557 bytes", 300'000, 12, 0, true, false},
};

// False when a case uses the memory limit or more, or is not judged as it should be.
bool unpackDirectoryCases(const std::string& folder)
{
    const std::string zip = folder + "/directory.zip";
    const std::string scratch = fs::is_directory("/dev/shm") ? "/dev/shm" : folder;
    std::string staging = scratch + "/directory-bench-XXXXXX";
    check(::mkdtemp(staging.data()) != nullptr, "mkdtemp");
    bool within = true;
    CommandKit::ProcessCommandRunner runner;
    for (const DirectoryCase& testCase : directoryCases) {
        const auto made = runner.run("/usr/bin/python3",
                                     {"-c", directoryGenerator, zip, std::to_string(testCase.count),
                                      std::to_string(testCase.nameLength), std::to_string(testCase.fields),
                                      testCase.hidden ? "hidden" : "plain"},
                                     600.0);
        check(made.ok(), "generating the zip: " + made.stderr);
        freshFolder(staging);
        const Unpacking unpacking = extractInChild(zip, staging);
        std::printf("%s: %s, peak memory %.1f MiB (limit %ld MiB)\n", testCase.what,
                    unpacking.unpacked ? "unpacked" : "refused", static_cast<double>(unpacking.peakKiB) / 1024,
                    memoryLimitKiB / 1024);
        within = within && unpacking.peakKiB < memoryLimitKiB && unpacking.unpacked == testCase.accepted;
    }
    fs::remove_all(staging);
    return within;
}

// Times the pairs; false when an unpacking is too slow or uses too much memory.
bool timePairs(const std::string& folder, int pairs)
{
    const std::string zip = folder + "/bundle.zip";
    const std::string ours = folder + "/.unzip-ours";
    const std::string theirs = folder + "/.unzip-tool";
    CommandKit::ProcessCommandRunner runner;
    std::printf("generating the bundle...\n");
    const auto made = runner.run("/usr/bin/python3", {"-c", BenchmarkSupport::bundleGenerator, zip, "72", "5000"}, 600.0);
    check(made.ok(), "generating the zip: " + made.stderr);
    std::printf("bundle: %.1f MiB zipped, %.1f MiB unpacked\n",
                static_cast<double>(fs::file_size(zip)) / (1 << 20),
                static_cast<double>(VarnCoreKit::ZipExtraction(zip).declaredBytes()) / (1 << 20));
    double loads[3] = {};
    check(::getloadavg(loads, 3) == 3, "getloadavg");
    std::printf("cores: %u, load before: %.2f %.2f %.2f\n", std::thread::hardware_concurrency(), loads[0],
                loads[1], loads[2]);

    const auto runTool = [&] {
        check(runner.run("/usr/bin/unzip", {"-o", "-q", zip, "-d", theirs}, 600.0).ok(), "unzip");
    };
    // What the install adds after the tool today: a flush of the whole file system.
    const auto flushTool = [&] { check(runner.run("/usr/bin/sync", {"-f", theirs}, 600.0).ok(), "sync -f"); };
    std::vector<double> oursSeconds, toolSeconds, toolFlushedSeconds, ratios, flushedRatios;
    long peakKiB = 0;
    for (int pair = 0; pair < pairs; ++pair) {
        freshFolder(ours);
        freshFolder(theirs);
        double mine = 0, tool = 0, flush = 0;
        const auto runOurs = [&] {
            ::sync();
            mine = secondsOf([&] {
                const Unpacking unpacking = extractInChild(zip, ours);
                check(unpacking.unpacked, "the extraction");
                peakKiB = std::max(peakKiB, unpacking.peakKiB);
            });
        };
        const auto runTheirs = [&] {
            ::sync();
            tool = secondsOf(runTool);
            flush = secondsOf(flushTool);
        };
        if (pair % 2 == 0) {
            runOurs();
            runTheirs();
        } else {
            runTheirs();
            runOurs();
        }
        if (pair == 0) {
            check(summarize(ours) == summarize(theirs), "the same tree as unzip");
        }
        oursSeconds.push_back(mine);
        toolSeconds.push_back(tool);
        toolFlushedSeconds.push_back(tool + flush);
        ratios.push_back(mine / tool);
        flushedRatios.push_back(mine / (tool + flush));
        std::printf("pair %d: in-process %.3f s, unzip -q %.3f s (+ sync -f %.3f s), ratio %.3f (%.3f)\n",
                    pair + 1, mine, tool, flush, ratios.back(), flushedRatios.back());
    }
    check(::getloadavg(loads, 3) == 3, "getloadavg");
    std::printf("median: in-process %.3f s, unzip -q %.3f s, unzip -q + sync -f %.3f s\n", median(oursSeconds),
                median(toolSeconds), median(toolFlushedSeconds));
    std::printf("median ratio: %.3f against unzip -q, %.3f against unzip -q + sync -f (limit %.2f)\n",
                median(ratios), median(flushedRatios), ratioLimit);
    std::printf("peak memory of an unpacking: %.1f MiB (limit %ld MiB)\n", static_cast<double>(peakKiB) / 1024,
                memoryLimitKiB / 1024);
    std::printf("load after: %.2f %.2f %.2f\n", loads[0], loads[1], loads[2]);
    return median(ratios) <= ratioLimit && peakKiB < memoryLimitKiB;
}

}  // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each pair shows as it ends
    const int pairs = std::max(7, argc > 1 ? std::atoi(argv[1]) : 7);
    char pattern[] = "/tmp/zip-extraction-bench-XXXXXX";
    check(::mkdtemp(pattern) != nullptr, "mkdtemp");
    const std::string folder = pattern;
    int exitCode = 0;
    try {
        const bool directoriesOnly = argc > 1 && std::string(argv[1]) == "directories";
        const bool pairsWithin = directoriesOnly || timePairs(folder, pairs);
        const bool directoriesWithin = unpackDirectoryCases(folder);
        exitCode = pairsWithin && directoriesWithin ? 0 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "benchmark failed: %s\n", error.what());
        exitCode = 1;
    }
    fs::remove_all(folder);
    return exitCode;
}
