/*
 * Checks which product rows gain a download offer from an appcast feed. A test scripts feed
 * replies on a loopback server, hands rows, an index from product id to bundle id and a fetcher to
 * apply, then compares the whole returned list with the expected one. Comparing full rows in order
 * also catches a lost row, a swapped offer or a change to a row that should stay as it was.
 * Failure paths use a stub fetcher and an address where nothing listens.
 */
#include "DorvaleCore/NativeFennexReceive.h"

#include "FeedFixture.h"

#include "LoopbackServer.h"

#include "InteropKit/FennexCDNFeed.h"

#include "PlatformKit/URLError.h"
#include "PlatformKit/URLSession.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

using namespace DorvaleCore;
using DorvaleCoreTest::appcast;
using DorvaleCoreTest::feedPath;
using TestSupport::ScriptedReply;

namespace {

// Member order matters: fetcher is initialised from server.baseURL() and session, so both must be
// declared before it. Members are destroyed in reverse, so the fetcher goes first.
class NativeFennexReceiveTest : public ::testing::Test {
protected:
    TestSupport::LoopbackServer server;
    PlatformKit::URLSession session;
    DorvaleCoreTest::LoopbackCDNFetcher fetcher{server.baseURL(), session};

    void serveFeed(const std::string& bundleID, const std::vector<DorvaleCoreTest::FeedItem>& items,
                   std::chrono::milliseconds delay = {})
    {
        server.reply("GET", feedPath(bundleID),
                     ScriptedReply{.body = appcast(items), .contentType = "application/xml", .delay = delay});
    }
};

// Leaves runtime and bundleAvailable at their defaults, and the tests below expect such a row to
// count as a candidate once its id is in the index.
SoftwareProductRow nativeRow(std::int64_t id, std::optional<std::int64_t> size = std::nullopt)
{
    return SoftwareProductRow{.productId = id, .name = "P" + std::to_string(id), .status = "notInstalled",
                              .sizeBytes = size};
}

// Builds the expected row with the same marking function that the library offers, so these tests
// check which offer is chosen rather than how a row stores it.
SoftwareProductRow marked(SoftwareProductRow row, const std::string& bundleID, const std::string& url,
                          const std::string& build, std::optional<std::int64_t> size = std::nullopt)
{
    return row.markingFennexAvailable(
        {.productId = row.productId, .bundleID = bundleID, .zipURL = url, .sizeBytes = size, .build = build});
}

// Each row but the third fails one condition: 1 already has a bundle, 2 has the runtime "cli", and
// 4 has no index entry.
TEST_F(NativeFennexReceiveTest, OnlyNativeRowsWithoutABundleAndInTheIndexAreFetched)
{
    const std::string zip = "https://cdn.example/three.zip";
    serveFeed("org.three", {{.build = "1", .url = zip}});
    // Rows 1 and 2 get working feeds too, so fetching them by mistake would produce a visible
    // offer instead of a quiet failure.
    serveFeed("org.one", {{.build = "1", .url = "https://cdn.example/one.zip"}});
    serveFeed("org.two", {{.build = "1", .url = "https://cdn.example/two.zip"}});

    SoftwareProductRow storeBundle = nativeRow(1);
    storeBundle.bundleAvailable = true;
    SoftwareProductRow tool = nativeRow(2);
    tool.runtime = "cli";
    SoftwareProductRow native = nativeRow(3);
    // The capital letter is deliberate: the runtime must be recognised as native in this spelling
    // too.
    native.runtime = "Native";
    const std::vector<SoftwareProductRow> rows{storeBundle, tool, native, nativeRow(4)};
    const std::map<std::int64_t, std::string> index{{1, "org.one"}, {2, "org.two"}, {3, "org.three"}};

    EXPECT_EQ(NativeFennexReceive::apply(rows, index, fetcher),
              (std::vector<SoftwareProductRow>{storeBundle, tool, marked(native, "org.three", zip, "1"), nativeRow(4)}));
    // The fetcher records the public CDN address although the loopback server receives the
    // request. Dots in the bundle id become path separators, so org.three is asked for under
    // /apps/org/three/.
    EXPECT_EQ(fetcher.asked, (std::vector<std::string>{std::string(InteropKit::FennexCDNFeed::defaultBaseURL)
                                                       + "/apps/org/three/appcast.xml"}));
    const std::vector<TestSupport::RecordedRequest> requests = server.requests();
    // ASSERT stops the test here, because front() on an empty vector is undefined.
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_FALSE(requests.front().headers.contains("authorization")) << "feeds are public";

    // Drops the address recorded above, so the final emptiness check covers just the two calls
    // that follow.
    fetcher.asked.clear();
    EXPECT_EQ(NativeFennexReceive::apply(rows, {}, fetcher), rows);
    EXPECT_EQ(NativeFennexReceive::apply({storeBundle, tool}, index, fetcher),
              (std::vector<SoftwareProductRow>{storeBundle, tool}));
    EXPECT_TRUE(fetcher.asked.empty()) << "no candidate, no request";
}

TEST_F(NativeFennexReceiveTest, OnlyAnAcceptedEnclosureOfTheNewestReleaseIsAnOffer)
{
    const std::string local = server.baseURL() + "/zips/app.zip";
    struct Case {
        std::string name;
        ScriptedReply reply;
        std::optional<SoftwareProductRow> expected;  // absent: the row as it was
    };
    // The row starts with size 50, so a feed length of 70 can be told apart from a feed that gives
    // none.
    const SoftwareProductRow row = nativeRow(5, 50);
    const auto feed = [](const std::vector<DorvaleCoreTest::FeedItem>& items, int status = 200) {
        return ScriptedReply{.status = status, .body = appcast(items), .contentType = "application/xml"};
    };
    // The two-item feeds list their builds in opposite orders, 1 then 2 and 9 then 3, so picking
    // by position fails one of them. When build 2 has no enclosure, the older build 1 must not be
    // offered in its place. The 404 and 304 replies carry a usable feed, which leaves the status
    // as the reason for refusal.
    const Case cases[] = {
        {"404", feed({{.build = "2", .url = "https://cdn.example/a.zip"}}, 404), std::nullopt},
        {"redirect left as it is", feed({{.build = "2", .url = "https://cdn.example/a.zip"}}, 304), std::nullopt},
        {"newest without enclosure",
         feed({{.build = "1", .url = "https://cdn.example/old.zip"}, {.build = "2"}}), std::nullopt},
        {"empty enclosure url", feed({{.build = "2", .url = ""}}), std::nullopt},
        {"plain http to another machine", feed({{.build = "2", .url = "http://cdn.example/a.zip"}}), std::nullopt},
        {"not http at all", feed({{.build = "2", .url = "file:///tmp/a.zip"}}), std::nullopt},
        {"not a URL", feed({{.build = "2", .url = "a.zip"}}), std::nullopt},
        {"not a feed", ScriptedReply{.body = "<html>", .contentType = "text/html"}, std::nullopt},
        {"sized and signed",
         feed({{.build = "9", .url = "https://cdn.example/new.zip", .length = 70, .signature = "c2ln"},
               {.build = "3", .url = "https://cdn.example/old.zip"}}),
         row.markingFennexAvailable({.bundleID = "org.five", .zipURL = "https://cdn.example/new.zip", .sizeBytes = 70,
                                     .edSignature = "c2ln", .build = "9"})},
        {"no size keeps the row's", feed({{.build = "2", .url = "https://cdn.example/a.zip"}}),
         marked(row, "org.five", "https://cdn.example/a.zip", "2")},
        {"plain http to this machine", feed({{.build = "2", .url = local}}), marked(row, "org.five", local, "2")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case reuses one path, so the reply must be set before apply runs.
        server.reply("GET", feedPath("org.five"), c.reply);
        EXPECT_EQ(NativeFennexReceive::apply({row}, {{5, "org.five"}}, fetcher),
                  std::vector<SoftwareProductRow>{c.expected.value_or(row)});
    }
    // Calls hit directly with no HTTP status. The same feed body yields an offer in the table
    // above, so the missing status alone must cause the refusal.
    EXPECT_FALSE(NativeFennexReceive::hit(5, "org.five", appcast({{.build = "2", .url = "https://cdn.example/a.zip"}}),
                                          std::nullopt))
        << "an answer that is not HTTP offers nothing";
}

TEST_F(NativeFennexReceiveTest, RowsKeepTheirOrderWhenFeedsAnswerInReverse)
{
    std::vector<SoftwareProductRow> rows;
    std::vector<SoftwareProductRow> expected;
    std::map<std::int64_t, std::string> index;
    // Delays fall from 500 ms for id 1 to 100 ms for id 5. Each feed has its own zip and a length
    // equal to its id, so an offer landing on the wrong row shows up.
    for (std::int64_t id = 1; id <= 5; ++id) {
        const std::string bundleID = "org.app" + std::to_string(id);
        const std::string zip = "https://cdn.example/" + std::to_string(id) + ".zip";
        // The first row's feed answers last.
        serveFeed(bundleID, {{.build = "1", .url = zip, .length = id}}, std::chrono::milliseconds(100 * (6 - id)));
        rows.push_back(nativeRow(id));
        index[id] = bundleID;
        expected.push_back(marked(nativeRow(id), bundleID, zip, "1", id));
    }
    // The same product twice: both rows carry the offer.
    rows.push_back(nativeRow(3));
    // Index 2 is the expected row for id 3, since ids start at 1.
    expected.push_back(expected[2]);
    EXPECT_EQ(NativeFennexReceive::apply(rows, index, fetcher), expected);
}

// Every fetch fails.
class FailingFetcher final : public NativeFennexReceive::AppcastFetching {
public:
    // Returns one failed result per URL, so the result count still matches the request.
    [[nodiscard]] std::vector<PlatformKit::DataResult> dataAll(const std::vector<std::string>& urls) const override
    {
        // Adds the number of URLs, not of invocations, so the total is the same however the
        // addresses are batched.
        calls += urls.size();
        return std::vector<PlatformKit::DataResult>(
            urls.size(), PlatformKit::DataResult{.failure = std::make_exception_ptr(
                                                     PlatformKit::URLError(PlatformKit::URLError::timedOut, "late"))});
    }
    // Mutable because dataAll is const and the test holds the fetcher as a const object.
    mutable std::size_t calls = 0;
};

TEST_F(NativeFennexReceiveTest, AFetcherThatAlwaysFailsLeavesTheRows)
{
    const std::vector<SoftwareProductRow> rows{nativeRow(1, 10), nativeRow(2)};
    const FailingFetcher failing;
    EXPECT_EQ(NativeFennexReceive::apply(rows, {{1, "org.one"}, {2, "org.two"}}, failing), rows);
    // Shows that both rows were really tried, so unchanged rows are not just the result of
    // skipping the fetch.
    EXPECT_EQ(failing.calls, 2U);
    // A CDN that nothing answers for: every real fetch fails at the transport.
    const DorvaleCoreTest::LoopbackCDNFetcher refused("http://127.0.0.1:1", session);
    EXPECT_EQ(NativeFennexReceive::apply(rows, {{1, "org.one"}, {2, "org.two"}}, refused), rows);
}

}  // namespace
