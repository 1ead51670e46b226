// Times the update-feed fan-out against a loopback CDN that answers every feed only after
// one second: 200 feeds of store products (the feed offers of the product list) and 200
// feeds of host applications (the outdated-app scan). All requests of a round are in
// flight at once, so a round should take a little over one second. Exits 1 when a round
// takes more than two seconds or misses a feed.
//
//   cmake --build build/release --target feed_fan_out_benchmark
//   build/release/benchmarks/feed_fan_out_benchmark

#include "DorvaleCore/FennexHostOutdated.h"
#include "DorvaleCore/NativeFennexReceive.h"
#include "DorvaleCore/URLSessionFetcher.h"

#include "FeedFixture.h"
#include "HostAppFixture.h"
#include "LoopbackServer.h"
#include "TempHome.h"

#include "PlatformKit/URLSession.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace DorvaleCore;
using TestSupport::ScriptedReply;

namespace {

constexpr int feeds = 200;
constexpr std::chrono::milliseconds answerDelay{1000};
constexpr double limitSeconds = 2.0;

// Runs one round; prints and judges it. The server starts its workers first: the CDN
// it stands in for serves everyone at once, and its own thread start-up is not ours.
bool timed(TestSupport::LoopbackServer& server, const char* name, const std::function<std::size_t()>& round)
{
    server.reserveWorkers(feeds);
    const auto started = std::chrono::steady_clock::now();
    const std::size_t found = round();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const bool ok = seconds <= limitSeconds && found == static_cast<std::size_t>(feeds);
    std::printf("%-28s %3zu of %d feeds answered in %.3f s (limit %.1f s) %s\n", name, found, feeds, seconds,
                limitSeconds, ok ? "ok" : "MISSED");
    return ok;
}

bool productOffers(TestSupport::LoopbackServer& server, const PlatformKit::URLSession& session)
{
    std::vector<SoftwareProductRow> rows;
    std::map<std::int64_t, std::string> index;
    for (int id = 1; id <= feeds; ++id) {
        const std::string bundleID = "net.bench.product" + std::to_string(id);
        server.reply("GET", DorvaleCoreTest::feedPath(bundleID),
                     ScriptedReply{.body = DorvaleCoreTest::appcast(
                                       {{.build = "2", .url = "https://cdn.example/" + bundleID + ".zip"}}),
                                   .contentType = "application/xml",
                                   .delay = answerDelay});
        rows.push_back(SoftwareProductRow{.productId = id, .name = bundleID, .status = "notInstalled"});
        index[id] = bundleID;
    }
    const DorvaleCoreTest::LoopbackCDNFetcher cdn(server.baseURL(), session);
    return timed(server, "store product offers", [&] {
        std::size_t marked = 0;
        for (const SoftwareProductRow& row : NativeFennexReceive::apply(rows, index, cdn)) {
            marked += row.fennexZipURL ? 1 : 0;
        }
        return marked;
    });
}

bool hostApps(TestSupport::LoopbackServer& server, const PlatformKit::URLSession& session,
                     const TestSupport::TempHome& home)
{
    const std::string apps = home.file("Applications");
    for (int i = 0; i < feeds; ++i) {
        const std::string name = "Bench" + std::to_string(1000 + i);
        const std::string feed = "/host/" + name + ".xml";
        DorvaleCoreTest::writeHostApp(apps, name + ".app",
                                      DorvaleCoreTest::hostAppInfo("net.kelvane." + name, "1", server.baseURL() + feed));
        server.reply("GET", feed,
                     ScriptedReply{.body = DorvaleCoreTest::appcastOf("2", "2.0", "https://cdn.example/" + name + ".zip"),
                                   .contentType = "application/xml",
                                   .delay = answerDelay});
    }
    const NativeFennexReceive::URLSessionFetcher fetcher(session);
    return timed(server, "host application feeds", [&] { return FennexHostOutdated::scan(apps, fetcher).size(); });
}

}  // namespace

int main()
{
    const TestSupport::TempHome home;
    TestSupport::LoopbackServer server;
    const PlatformKit::URLSession session;
    const bool offers = productOffers(server, session);
    const bool scan = hostApps(server, session, home);
    return offers && scan ? 0 : 1;
}
