// Times a scan of an applications folder of 200 maker apps whose feeds each answer after
// one second on a loopback server: every feed must be in flight at once, so the scan
// should take about one second. Exits 1 when it takes more than 2 s.
//
//   cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DDORVALE_BUILD_GUI=OFF
//   cmake --build build/release --target host_outdated_benchmark
//   build/release/benchmarks/host_outdated_benchmark

#include "DorvaleCore/FennexHostOutdated.h"
#include "DorvaleCore/URLSessionFetcher.h"

#include "LoopbackServer.h"
#include "TempHome.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/PropertyList.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace DorvaleCore;

int main()
{
    constexpr int count = 200;
    const TestSupport::TempHome home;
    std::mutex mutex;  // these three before the server, whose handlers use them
    std::vector<std::chrono::steady_clock::time_point> arrivals;
    std::vector<std::chrono::steady_clock::time_point> finishes;
    TestSupport::LoopbackServer server;
    const std::string applications = home.file("Applications");
    for (int i = 0; i < count; ++i) {
        const std::string name = "App" + std::to_string(i);
        PlatformKit::createDirectories(applications + "/" + name + ".app/Contents");
        PlatformKit::writePropertyList(applications + "/" + name + ".app/Contents/Info.plist",
                                       {{"CFBundleIdentifier", "net.kelvane." + name},
                                        {"CFBundleVersion", "1"},
                                        {"FXFeedURL", server.baseURL() + "/" + name + ".xml"}});
        const std::string body = "<rss xmlns:fennex=\"f\"><channel><item><fennex:version>2</fennex:version>"
                                 "<enclosure url=\"https://cdn.example/" + name + ".zip\"/></item></channel></rss>";
        server.handle("GET", "/" + name + ".xml", [&, body](const TestSupport::RecordedRequest&) {
            {
                const std::lock_guard lock(mutex);
                arrivals.push_back(std::chrono::steady_clock::now());
            }
            std::this_thread::sleep_for(std::chrono::seconds(1));
            {
                const std::lock_guard lock(mutex);
                finishes.push_back(std::chrono::steady_clock::now());
            }
            return TestSupport::ScriptedReply{.body = body};
        });
    }
    const PlatformKit::URLSession session;
    const NativeFennexReceive::URLSessionFetcher fetcher(session);
    const auto start = std::chrono::steady_clock::now();
    const auto candidates = FennexHostOutdated::hints(applications, FennexHostOutdated::ownedBundlePrefix);
    const double listing = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto findings = FennexHostOutdated::scan(applications, fetcher);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() - listing;
    const std::lock_guard lock(mutex);
    const auto [first, last] = std::minmax_element(arrivals.begin(), arrivals.end());
    std::printf("%d feeds answering after 1 s: %zu findings in %.2f s (limit 2 s); the requests arrived over "
                "%.2f s, the first %.2f s after the start; reading the %zu bundles alone: %.2f s\n",
                count, findings.size(), seconds,
                arrivals.empty() ? 0.0 : std::chrono::duration<double>(*last - *first).count(),
                arrivals.empty() ? 0.0 : std::chrono::duration<double>(*first - start).count() - listing,
                candidates.size(), listing);
    // On a loaded machine the server's own one-second sleeps overrun; this tells them apart.
    if (!finishes.empty()) {
        std::printf("the server's last answer was ready %.2f s after the start\n",
                    std::chrono::duration<double>(*std::max_element(finishes.begin(), finishes.end()) - start).count() -
                        listing);
    }
    return findings.size() == count && seconds <= 2.0 ? 0 : 1;
}
