// Times the start of `dorvale help` and `dorvale version` against `/bin/true` and prints
// the ratios of the median times (the aim: at most 3). The three programs take turns, so
// a busy machine slows them alike. Exits 1 when a ratio is over the aim.
//
//   cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DDORVALE_BUILD_TESTS=OFF
//   cmake --build build/release --target cli_start_benchmark dorvale
//   build/release/benchmarks/cli_start_benchmark [runs]

#include "CommandKit/CommandKitSync.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr double aim = 3.0;

struct Program {
    std::string label;
    std::string executable;
    std::vector<std::string> arguments;
    std::vector<double> seconds{};
};

double runOnce(const Program& program)
{
    const auto start = std::chrono::steady_clock::now();
    CommandKit::RunningProcess child = CommandKit::CommandKitSync::spawn(program.executable, program.arguments);
    const std::int32_t status = child.waitUntilExit();
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (status != 0) {
        std::fprintf(stderr, "%s exited with status %d\n", program.label.c_str(), status);
        std::exit(2);
    }
    return elapsed;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(10, std::atoi(argv[1])) : 400;
    const std::string tool = DORVALE_CLI_PATH;
    std::vector<Program> programs = {
        {"/bin/true", "/bin/true", {}},
        {"dorvale help", tool, {"help"}},
        {"dorvale version", tool, {"version"}},
    };
    for (int warm = 0; warm < 20; ++warm) {
        for (const Program& program : programs) {
            (void)runOnce(program);
        }
    }
    for (int run = 0; run < runs; ++run) {
        for (Program& program : programs) {
            program.seconds.push_back(runOnce(program));
        }
    }
    const double base = median(programs.front().seconds);
    bool within = true;
    std::printf("%-16s %10s %8s   (%d runs each, median)\n", "program", "time", "ratio", runs);
    for (const Program& program : programs) {
        const double time = median(program.seconds);
        const double ratio = time / base;
        std::printf("%-16s %8.3f ms %7.2fx\n", program.label.c_str(), time * 1000, ratio);
        within = within && (program.label == "/bin/true" || ratio <= aim);
    }
    return within ? 0 : 1;
}
