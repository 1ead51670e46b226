// Times the capability search over generated registries of 1,000 and 10,000 tools:
// the first search (load and index) and warm searches (median of 5) for an English, a
// Korean and a partly matching query. Exits 1 when a limit is missed.
//
//   cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DDORVALE_BUILD_GUI=OFF
//   cmake --build build/release --target capability_search_benchmark
//   build/release/benchmarks/capability_search_benchmark

#include "InteropKit/CapabilitySearcher.h"
#include "InteropKit/RegistryStore.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <unistd.h>
#include <string>
#include <vector>

using namespace InteropKit;

namespace {

// A tool vocabulary of 120 words: common enough that queries hit hundreds of tools.
constexpr std::array<const char*, 120> words = {
    "deploy",   "release",  "backup",   "sync",     "screen",   "capture",  "ledger",   "invoice",  "render",
    "upload",   "search",   "index",    "health",   "status",   "mail",     "calendar", "build",    "test",
    "review",   "publish",  "notes",    "network",  "disk",     "storage",  "archive",  "bundle",   "cache",
    "certificate", "chart", "clean",    "clipboard", "commit",  "compile",  "config",   "console",  "contact",
    "container", "convert", "cron",     "crypto",   "dashboard", "database", "debug",   "diff",     "dns",
    "docker",   "document", "domain",   "download", "editor",   "email",    "encode",   "export",   "feed",
    "fetch",    "filter",   "font",     "format",   "git",      "graph",    "hash",     "history",  "host",
    "icon",     "image",    "import",   "inbox",    "ingress",  "install",  "keyboard", "kube",     "label",
    "launch",   "lint",     "log",      "login",    "map",      "memo",     "merge",    "metric",   "migrate",
    "monitor",  "mount",    "mouse",    "movie",    "package",  "password", "patch",    "pdf",      "photo",
    "player",   "plugin",   "port",     "preview",  "print",    "profile",  "proxy",    "queue",    "receipt",
    "record",   "remote",   "report",   "restore",  "route",    "scan",     "schedule", "secret",   "server",
    "session",  "shell",    "snapshot", "sound",    "ssh",      "stream",   "subtitle", "task",     "template",
    "ticket",   "token",    "translate",
};

// Builds a registry of `tools` entries from one generator, so a seed fixes the sequence of random
// draws. Each tool takes the same number of draws, so with equal seeds a smaller registry matches
// the beginning of a larger one.
Registry generate(int tools, unsigned seed)
{
    std::mt19937 random(seed);
    const auto word = [&] { return std::string(words[random() % words.size()]); };
    Registry registry;
    registry.updatedAt = "2026-01-01T00:00:00Z";
    for (int i = 0; i < tools; ++i) {
        Capabilities caps;
        // The running number keeps names distinct when the random word repeats; a repeated name
        // would overwrite an entry in `registry.apps` and leave fewer tools than asked for.
        caps.name = "tool-" + std::to_string(i) + "-" + word();
        caps.version = "1." + std::to_string(i % 10);
        caps.cli = "/usr/local/bin/" + caps.name;
        caps.purpose = "Helps to " + word() + " and " + word() + " your " + word() + " files";
        if (i % 4 == 0) {
            caps.purpose += " · 백업과 동기화를 도와줍니다";  // a quarter of the tools speak Korean too
        }
        // The suffix keeps the ten command names of one tool apart even when the same word is
        // drawn twice.
        for (int c = 0; c < 10; ++c) {
            caps.commands.push_back({word() + "-" + std::to_string(c), "Run " + word() + " on the " + word(), c % 2 == 0});
        }
        for (int d = 0; d < 3; ++d) {
            caps.depends.push_back({"dep-" + word(), "command", "/usr/bin/" + word(), true, "needed to " + word(),
                                    std::nullopt});
        }
        caps.state = {{"~/.tools/" + caps.name + "/state.json", word() + " state"},
                      {"~/.tools/" + caps.name + "/log.json", word() + " history"}};
        // The move is only a cast until the assignment runs, so the key is still read from an
        // intact `caps.name`.
        registry.apps[caps.name] = std::move(caps);
    }
    return registry;
}

// Runs `body` once on the calling thread and returns its wall time on a clock that never steps
// back. Results leave `body` through its captures.
double millisecondsOf(const auto& body)
{
    const auto start = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Sorts its own copy, so the caller's order stays. `values` must not be empty. Five times 9, 3, 7,
// 4, 5 sort to 3, 4, 5, 7, 9 and index 2 gives 5; an even count gives the upper of the two middle
// values.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main()
{
    // The process id keeps runs going on at the same time out of each other's folder.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("capability-search-benchmark-" + std::to_string(::getpid()));
    const std::array<const char*, 3> queries = {"deploy release notes", "백업을 동기화", "sync unicorn"};
    // Only ever cleared, so a missed limit does not stop the later measurements from being
    // printed.
    bool withinLimits = true;
    std::array<double, 2> slowestWarm{};
    for (int round = 0; round < 2; ++round) {
        const int tools = round == 0 ? 1000 : 10000;
        const std::string path = (folder / ("registry-" + std::to_string(tools) + ".json")).string();
        RegistryStore store(path);
        // Saved before the clock starts, so writing the registry is not part of the first search's
        // time.
        store.save(generate(tools, 7));

        CapabilitySearcher searcher(store);
        CapabilitySearchStatus firstStatus = CapabilitySearchStatus::ok;
        const double first = millisecondsOf([&] { firstStatus = searcher.search(queries[0]).status; });
        std::printf("%6d tools: first search (load and index) %8.1f ms, status %s\n", tools, first,
                    std::string(toString(firstStatus)).c_str());
        // Only the larger registry has a limit for the first search; the time for 1,000 tools is
        // just printed.
        if (tools == 10000 && first >= 2000) {
            withinLimits = false;
        }
        // Taken after the first search, so its load is not counted against the warm ones.
        const std::size_t loads = searcher.registryLoads();
        for (const char* query : queries) {
            std::vector<double> times;
            CapabilitySearchResult result;
            for (int run = 0; run < 5; ++run) {
                times.push_back(millisecondsOf([&] { result = searcher.search(query); }));
            }
            const double warm = median(times);
            slowestWarm[static_cast<std::size_t>(round)] = std::max(slowestWarm[static_cast<std::size_t>(round)], warm);
            std::printf("%6d tools: warm \"%s\" median %7.2f ms (%s, %zu hits)\n", tools, query, warm,
                        std::string(toString(result.status)).c_str(), result.hits.size());
            // The limit grows tenfold with the registry, and a time equal to it already counts as
            // missed.
            if (warm >= (tools == 1000 ? 10.0 : 100.0)) {
                withinLimits = false;
            }
        }
        if (searcher.registryLoads() != loads) {
            std::printf("warm searches read the registry again\n");
            withinLimits = false;
        }
    }
    // Tenfold tools may cost at most twelvefold time. Slowest medians of 0.5 ms and 7 ms would
    // each meet their own limit, yet their growth of 14 fails. The two may come from different
    // queries.
    const double growth = slowestWarm[1] / slowestWarm[0];
    std::printf("growth 10,000 / 1,000 (slowest warm query): %.1fx\n", growth);
    if (growth > 12) {
        withinLimits = false;
    }
    std::filesystem::remove_all(folder);
    std::printf("%s\n", withinLimits ? "within limits" : "LIMIT MISSED");
    return withinLimits ? 0 : 1;
}
