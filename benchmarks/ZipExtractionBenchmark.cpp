// Times the in-process parallel unpacking of a bundle against `unzip -q` into a staging
// folder, the step that takes most of an install's time. The bundle is generated once in a
// temporary folder in the shape of a large product: 4 large files, about 5,000 small ones
// in nested folders, a few relative links; about 200 MiB zipped. Each of at least 7 pairs
// runs both after a `sync`, alternating which goes first; the program prints each pair,
// the median times and ratios, and the peak memory of an unpacking (measured in a child
// process of its own). Exits 1 when an unpacking is slower than half of `unzip -q`, uses
// 64 MiB of memory or more, or gives another tree than `unzip`.
//
//   cmake --build build/release --target zip_extraction_benchmark
//   build/release/benchmarks/zip_extraction_benchmark [pairs]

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
constexpr long memoryLimitKiB = 64 * 1024;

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

// Unpacks in a child process so its peak memory is the unpacking's alone.
long extractInChild(const std::string& zip, const std::string& staging)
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
    check(WIFEXITED(status) && WEXITSTATUS(status) == 0, "the extraction");
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each pair shows as it ends
    const int pairs = std::max(7, argc > 1 ? std::atoi(argv[1]) : 7);
    char pattern[] = "/tmp/zip-extraction-bench-XXXXXX";
    check(::mkdtemp(pattern) != nullptr, "mkdtemp");
    const std::string folder = pattern;
    const std::string zip = folder + "/bundle.zip";
    const std::string ours = folder + "/.unzip-ours";
    const std::string theirs = folder + "/.unzip-tool";
    int exitCode = 0;
    try {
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
                mine = secondsOf([&] { peakKiB = std::max(peakKiB, extractInChild(zip, ours)); });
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
        if (median(ratios) > ratioLimit || peakKiB >= memoryLimitKiB) {
            exitCode = 1;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "benchmark failed: %s\n", error.what());
        exitCode = 1;
    }
    fs::remove_all(folder);
    return exitCode;
}
