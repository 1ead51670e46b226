// Times `dorvale software install` of a store bundle, fresh and as an update, against the
// same work done in a shell: `curl -o`, `openssl dgst -sha256`, `unzip -Z1`, `unzip -q`
// into a staging folder, `sync` (the tree on disk before it is moved in, as the install
// has it), two `mv`, `rm -rf` of the old tree (and `rm` of the zip, which the install
// deletes too). An HTTP server on 127.0.0.1 stands in for the store and serves a generated
// bundle: in the shape of a large product (4 large files, about 5,000 small ones in nested
// folders, a few relative links), or 100,000 small files with paths of 200 bytes and the
// extra fields zip writes (the most entries a bundle may have). Each of at least 7 pairs
// runs both after a `sync`, alternating which goes first; the program prints each pair,
// the median times and ratios, and the install's peak memory: the whole process's
// (ru_maxrss). Exits 1 when a median ratio is above the size's limit (0.5 for the large
// products, 1 for the many small files) or an install uses 160 MiB of memory or more.
//
//   cmake --build build/release --target install_benchmark
//   build/release/benchmarks/install_benchmark [10M|200M|1G|100k-4K|100k-tiny] [pairs] [work folder]
//
// The work folder (default /var/tmp) should be on a disk, not a memory file system, so
// that flushing costs what it costs for a user.

#include "BenchmarkSupport.h"

#include "CommandKit/ProcessCommandRunner.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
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

constexpr long memoryLimitKiB = 160 * 1024;
constexpr std::int64_t productId = 7;

// What the shell does for the same install: download, digest, list, unpack into a staging
// folder, the exchange by two renames, the old tree and the zip deleted.
constexpr const char* shellPipeline = R"(
set -e
zip="$1"; url="$2"; destination="$3"; staging="$4"; backup="$5"
curl -sS -o "$zip" "$url"
openssl dgst -sha256 "$zip" > /dev/null
unzip -Z1 "$zip" > /dev/null
unzip -q "$zip" -d "$staging"
sync
if [ -e "$destination" ]; then mv "$destination" "$backup"; fi
mv "$staging" "$destination"
rm -rf "$backup"
rm -f "$zip"
)";

struct Size {
    const char* name;
    int largeMiB;     // per large file; 0 for a bundle of many small files
    int smallCount;
    int smallBytes;   // of each of the many small files
    double ratioLimit;
};

// About 10 MiB, 200 MiB and 1 GiB zipped; 100,000 files of 4 KiB and of one byte.
constexpr Size sizes[] = {{"10M", 2, 500, 0, 0.5},
                          {"200M", 72, 5000, 0, 0.5},
                          {"1G", 440, 5000, 0, 0.5},
                          {"100k-4K", 0, 100'000, 4096, 1.0},
                          {"100k-tiny", 0, 100'000, 0, 1.0}};

std::string readAll(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << stream.rdbuf();
    return bytes.str();
}

// The store on this machine: the catalogue and the bundle from memory. The bundle goes out
// as it is, in pieces, the way a server sends a file; a body copied per request would cost
// more than the download it stands for and slow both sides of every pair alike.
class StoreServer final {
public:
    StoreServer(std::string catalogue, std::string bundle)
        : m_catalogue(std::move(catalogue)), m_bundle(std::move(bundle))
    {
        m_server.Get("/api/library", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content(m_catalogue, "application/json");
        });
        m_server.Get("/api/products/7/bundle", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content_provider(
                m_bundle.size(), "application/zip",
                [this](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                    return sink.write(m_bundle.data() + offset, std::min<std::size_t>(length, 1 << 20));
                });
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        check(m_port > 0, "binding the store server");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    StoreServer(const StoreServer&) = delete;
    StoreServer& operator=(const StoreServer&) = delete;
    ~StoreServer()
    {
        m_server.stop();
        m_thread.join();
    }

    [[nodiscard]] std::string baseURL() const { return "http://127.0.0.1:" + std::to_string(m_port); }

private:
    const std::string m_catalogue;
    const std::string m_bundle;
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
};

struct ChildRun {
    double seconds = 0;
    long peakKiB = 0;
    int status = -1;
};

// Runs a program with exactly this environment, its output to `log`; times it.
ChildRun runChild(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment,
                  const std::string& log)
{
    std::vector<std::string> pairs;
    for (const auto& [name, value] : environment) {
        pairs.push_back(name + "=" + value);
    }
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& pair : pairs) {
        envp.push_back(pair.data());
    }
    envp.push_back(nullptr);
    const auto started = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    check(child >= 0, "fork");
    if (child == 0) {
        FILE* out = std::fopen(log.c_str(), "w");
        if (out != nullptr) {
            ::dup2(::fileno(out), 1);
            ::dup2(::fileno(out), 2);
        }
        ::execve(argv[0], argv.data(), envp.data());
        std::_Exit(127);
    }
    int status = 0;
    rusage usage{};
    check(::wait4(child, &status, 0, &usage) == child, "wait4");
    ChildRun run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    run.peakKiB = usage.ru_maxrss;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

void printLoad(const char* when)
{
    double loads[3] = {};
    check(::getloadavg(loads, 3) == 3, "getloadavg");
    std::printf("load %s: %.2f %.2f %.2f\n", when, loads[0], loads[1], loads[2]);
}

class Bench final {
public:
    Bench(const std::string& work, const Size& size) : m_work(work), m_size(size) {}

    int run(int pairs)
    {
        prepare();
        std::vector<double> freshRatios, updateRatios, freshOurs, freshShell, updateOurs, updateShell;
        long peakKiB = 0;
        for (int pair = 0; pair < pairs; ++pair) {
            for (const bool update : {false, true}) {
                double ours = 0;
                double shell = 0;
                const auto runOurs = [&] {
                    const ChildRun run = install(update);
                    ours = run.seconds;
                    peakKiB = std::max(peakKiB, run.peakKiB);
                };
                const auto runShell = [&] { shell = shellInstall(update); };
                if (pair % 2 == 0) {
                    runOurs();
                    runShell();
                } else {
                    runShell();
                    runOurs();
                }
                if (pair == 0) {
                    check(summarize(installed()) == summarize(shellDestination()), "the same tree as the shell's");
                }
                (update ? updateOurs : freshOurs).push_back(ours);
                (update ? updateShell : freshShell).push_back(shell);
                (update ? updateRatios : freshRatios).push_back(ours / shell);
                std::printf("pair %d %s: dorvale %.3f s, shell %.3f s, ratio %.3f\n", pair + 1,
                            update ? "update" : "fresh ", ours, shell, ours / shell);
            }
        }
        std::printf("median fresh:  dorvale %.3f s, shell %.3f s, ratio %.3f\n", median(freshOurs),
                    median(freshShell), median(freshRatios));
        std::printf("median update: dorvale %.3f s, shell %.3f s, ratio %.3f\n", median(updateOurs),
                    median(updateShell), median(updateRatios));
        std::printf("peak memory of an install, the whole process: %.1f MiB (limit %ld MiB)\n", static_cast<double>(peakKiB) / 1024,
                    memoryLimitKiB / 1024);
        std::printf("ratio limit: %.2f\n", m_size.ratioLimit);
        printLoad("after");
        const bool within = median(freshRatios) <= m_size.ratioLimit && median(updateRatios) <= m_size.ratioLimit;
        return within && peakKiB < memoryLimitKiB ? 0 : 1;
    }

private:
    void prepare()
    {
        CommandKit::ProcessCommandRunner runner;
        const std::string zip = m_work + "/bundle.zip";
        std::printf("generating the %s bundle...\n", m_size.name);
        const auto made =
            m_size.largeMiB > 0
                ? runner.run("/usr/bin/python3",
                             {"-c", BenchmarkSupport::bundleGenerator, zip, std::to_string(m_size.largeMiB),
                              std::to_string(m_size.smallCount)},
                             1800.0)
                : runner.run("/usr/bin/python3",
                             {"-c", BenchmarkSupport::manyFilesGenerator, zip, std::to_string(m_size.smallCount),
                              std::to_string(m_size.smallBytes)},
                             1800.0);
        check(made.ok(), "generating the zip: " + made.stderr);
        const std::string bytes = readAll(zip);
        const auto digest = runner.run("/usr/bin/sha256sum", {zip}, 600.0);
        check(digest.ok(), "sha256sum");
        fs::remove(zip);
        std::printf("bundle: %.1f MiB zipped\n", static_cast<double>(bytes.size()) / (1 << 20));

        const std::string item = R"({"product":{"id":)" + std::to_string(productId)
            + R"(,"name":"Tool","description":"A large product","platforms":["mac"]},)"
            + R"("bundle":{"available":true,"sha256":")" + digest.stdout.substr(0, 64) + R"(","size":)"
            + std::to_string(bytes.size()) + "}}";
        m_server = std::make_unique<StoreServer>(R"({"items":[)" + item + "]}", bytes);

        // The store key comes from the vault helper; this one hands out a fixed secret.
        const std::string vault = m_work + "/vault.sh";
        std::ofstream(vault) << "#!/bin/sh\ncase \"$1 $2\" in\n"
                             << "\"agent list\") echo '[{\"id\":\"app:dorvale\",\"name\":\"dorvale\",\"executablePath\":\""
                             << DORVALE_CLI_PATH << "\",\"enabled\":true}]' ;;\n"
                             << "\"credential list\") echo '[{\"id\":\"c1\",\"name\":\"store\",\"ownerTenantID\":\"t1\"}]' ;;\n"
                             << "\"credential fetch\") echo '{\"credentialID\":\"c1\",\"credentialName\":\"store\","
                                "\"value\":\"vault-secret\"}' ;;\n"
                             << "*) exit 2 ;;\nesac\n";
        fs::permissions(vault, fs::perms::owner_all);

        const std::string home = m_work + "/home";
        fs::create_directories(home + "/tmp");
        m_environment = {
            {"HOME", home},
            {"PATH", "/usr/bin:/bin"},
            {"TMPDIR", home + "/tmp"},
            {"LANG", "en_US.UTF-8"},
            {"TARKO_APP_STATE_ROOT", home},
            {"XDG_CONFIG_HOME", home + "/.config"},
            {"XDG_DATA_HOME", home + "/.local/share"},
            {"XDG_CACHE_HOME", home + "/.cache"},
            {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home + "/no-session-bus"},
            {"VARN_BASE_URL", m_server->baseURL()},
            {"VESSRA_CLI_PATH", vault},
        };
        const ChildRun signIn = runChild({DORVALE_CLI_PATH, "account", "sign-in", "--card", "c1"}, m_environment,
                                         m_work + "/sign-in.log");
        check(signIn.status == 0, "sign-in: " + readAll(m_work + "/sign-in.log"));
        printLoad("before");
        std::printf("cores: %u\n", std::thread::hardware_concurrency());
    }

    [[nodiscard]] std::string installed() const { return m_work + "/home/Applications/Varn/7-tool"; }
    [[nodiscard]] std::string shellDestination() const { return m_work + "/shell/7-tool"; }

    ChildRun install(bool update)
    {
        if (!update) {
            const ChildRun removal = runChild({DORVALE_CLI_PATH, "software", "uninstall", "7"}, m_environment,
                                              m_work + "/uninstall.log");
            check(removal.status == 0, "uninstall: " + readAll(m_work + "/uninstall.log"));
            check(!fs::exists(installed()), "a fresh install starts without the product");
        }
        ::sync();
        // Started by /usr/bin/time, a small process: a child forked from this one would
        // count the bundle the server here holds as its own peak memory.
        ChildRun run = runChild({"/usr/bin/time", "-f", "%M", "-o", m_work + "/peak", DORVALE_CLI_PATH, "software",
                                 "install", "7"},
                                m_environment, m_work + "/install.log");
        check(run.status == 0, "install: " + readAll(m_work + "/install.log"));
        run.peakKiB = std::atol(readAll(m_work + "/peak").c_str());
        return run;
    }

    double shellInstall(bool update)
    {
        const std::string folder = m_work + "/shell";
        if (!update) {
            fs::remove_all(folder);
        }
        fs::create_directories(folder);
        fs::create_directories(folder + "/.unzip-7-tool");
        ::sync();
        const ChildRun run = runChild({"/bin/sh", "-c", shellPipeline, "shell", m_work + "/shell.zip",
                                       m_server->baseURL() + "/api/products/7/bundle", shellDestination(),
                                       folder + "/.unzip-7-tool", folder + "/.backup-7-tool"},
                                      {{"PATH", "/usr/bin:/bin"}}, m_work + "/shell.log");
        check(run.status == 0, "shell pipeline: " + readAll(m_work + "/shell.log"));
        return run.seconds;
    }

    std::string m_work;
    Size m_size;
    std::unique_ptr<StoreServer> m_server;
    std::map<std::string, std::string> m_environment;
};

}  // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each pair shows as it ends
    const std::string sizeName = argc > 1 ? argv[1] : "200M";
    const int pairs = std::max(7, argc > 2 ? std::atoi(argv[2]) : 7);
    const std::string base = argc > 3 ? argv[3] : "/var/tmp";
    const Size* size = std::find_if(std::begin(sizes), std::end(sizes),
                                    [&](const Size& candidate) { return sizeName == candidate.name; });
    if (size == std::end(sizes)) {
        std::fprintf(stderr, "usage: install_benchmark [10M|200M|1G|100k-4K|100k-tiny] [pairs] [work folder]\n");
        return 64;
    }
    std::string pattern = base + "/install-bench-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::fprintf(stderr, "cannot make a work folder in %s: %s\n", base.c_str(), std::strerror(errno));
        return 1;
    }
    int exitCode = 1;
    try {
        exitCode = Bench(pattern, *size).run(pairs);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "benchmark failed: %s\n", error.what());
    }
    std::error_code ignored;
    fs::remove_all(pattern, ignored);
    return exitCode;
}
