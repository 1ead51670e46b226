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

namespace {

constexpr double ratioLimit = 0.5;
constexpr long memoryLimitKiB = 64 * 1024;

// Large files of 4-bit symbols (about 2:1, like machine code), small ones of words (text
// and resources), so inflation does real Huffman work on both.
constexpr const char* generator = R"(
import os, random, sys, zipfile
path = sys.argv[1]
random.seed(7)
table = bytes(b"0123456789abcdef"[i % 16] for i in range(256))
words = [bytes(random.choice(b"etaoinshrdlucmfw") for _ in range(random.randint(2, 9))) for _ in range(4000)]
with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=6) as z:
    for index in range(4):
        info = zipfile.ZipInfo(f"Product.app/Contents/Resources/large{index}.pak")
        info.external_attr = 0o100644 << 16
        info.compress_type = zipfile.ZIP_DEFLATED
        with z.open(info, "w", force_zip64=True) as f:
            for _ in range(72):
                f.write(os.urandom(1 << 20).translate(table))
    for index in range(5000):
        folder = f"Product.app/Contents/Resources/part{index % 50}/group{index % 7}"
        size = random.randint(1024, 32768)
        body = b" ".join(random.choices(words, k=size // 6))[:size]
        info = zipfile.ZipInfo(f"{folder}/item{index}.res")
        info.external_attr = (0o100755 if index % 97 == 0 else 0o100644) << 16
        info.compress_type = zipfile.ZIP_DEFLATED
        z.writestr(info, body)
    for index in range(4):
        info = zipfile.ZipInfo(f"Product.app/Contents/Frameworks/Link{index}")
        info.external_attr = 0o120777 << 16
        z.writestr(info, f"../Resources/large{index}.pak")
)";

double secondsOf(const std::function<void()>& work)
{
    const auto started = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

void check(bool ok, const std::string& what)
{
    if (!ok) {
        throw std::runtime_error(what);
    }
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

struct TreeSummary {
    std::size_t files = 0;
    std::size_t folders = 0;
    std::size_t links = 0;
    std::uintmax_t bytes = 0;
    bool operator==(const TreeSummary&) const = default;
};

TreeSummary summarize(const std::string& root)
{
    TreeSummary summary;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_symlink()) {
            ++summary.links;
        } else if (entry.is_directory()) {
            ++summary.folders;
        } else {
            ++summary.files;
            summary.bytes += entry.file_size();
        }
    }
    return summary;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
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
        const auto made = runner.run("/usr/bin/python3", {"-c", generator, zip}, 600.0);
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
