/*
 * Checks the search for a web server among candidate URLs, first with real requests to loopback
 * servers and then with scripted answers. A probe is given its candidates and a check function;
 * detect() asks them in order, stops at the first reachable one, and otherwise reports unavailable
 * with the last error message it met. Passing the check in is what lets the second test run
 * without a network and record which URLs were asked.
 */
#include "VarnCoreKit/LocalVarnWebProbe.h"

#include "LoopbackServer.h"
#include "TempHome.h"

#include "LocalizationKit/CLILocalization.h"

#include <gtest/gtest.h>

#include <map>

using namespace VarnCoreKit;
using TestSupport::ScriptedReply;

namespace {

/// A port on 127.0.0.1 that refuses connections: a server's, after it stopped.
std::string refusingURL()
{
    // The returned text is made before the server is destroyed at the end of the scope, so the
    // caller gets the URL of a port nobody listens on any more.
    TestSupport::LoopbackServer server;
    return server.baseURL();
}

TEST(LocalVarnWebProbeTest, RealChecksAgainstLoopbackPorts)
{
    TestSupport::TempHome home;
    TestSupport::LoopbackServer notFound;  // unscripted: 404
    TestSupport::LoopbackServer failing;
    // Scripted for HEAD because that is the method the probe sends. A request that missed the
    // script would get 404, which counts as reachable.
    failing.reply("HEAD", "/", ScriptedReply{.status = 500});
    const std::string refused = refusingURL();

    // Any page will do: a 404 still shows that a server answers, while a 500 does not count as
    // reachable.
    EXPECT_EQ(LocalVarnWebProbe::check(notFound.baseURL()), (LocalVarnWebCheck{.statusCode = 404}));
    EXPECT_TRUE(LocalVarnWebProbe::check(notFound.baseURL()).isReachable());
    EXPECT_FALSE(LocalVarnWebProbe::check(failing.baseURL()).isReachable());
    const LocalVarnWebCheck refusedCheck = LocalVarnWebProbe::check(refused);
    EXPECT_EQ(refusedCheck.statusCode, std::nullopt);
    ASSERT_TRUE(refusedCheck.errorMessage);

    // The reachable server stands last, so detection has to get past both a refused connection and
    // a 500.
    const LocalVarnWebStatus found =
        LocalVarnWebProbe({refused, failing.baseURL(), notFound.baseURL()}, LocalVarnWebProbe::check).detect();
    EXPECT_EQ(found.state, LocalVarnWebState::reachable);
    EXPECT_EQ(found.url, notFound.baseURL());
    EXPECT_EQ(found.message,
              LocalizationKit::CLILocalization::format("LocalVarnWebProbe.message", {notFound.baseURL(), "404"}));
    // Has to come before the next detect(), which sends this server a third request. It is an
    // ASSERT because the following line reads the second entry.
    ASSERT_EQ(failing.requests().size(), 2u) << "the direct check and the probe's";
    EXPECT_EQ(failing.requests()[1].method, "HEAD");

    const LocalVarnWebStatus none = LocalVarnWebProbe({refused, failing.baseURL()}, LocalVarnWebProbe::check).detect();
    EXPECT_EQ(none.state, LocalVarnWebState::unavailable);
    EXPECT_EQ(none.url, std::nullopt);
    // A 500 leaves no message of its own: the refused candidate's failure is named.
    EXPECT_TRUE(none.message.starts_with(refused + ": ")) << none.message;
    // The 2 stands for the ": " after the URL, so some error text has to follow it.
    EXPECT_GT(none.message.size(), refused.size() + 2);
}

TEST(LocalVarnWebProbeTest, DetectionTable)
{
    TestSupport::TempHome home;
    struct Case {
        const char* name;
        std::vector<std::string> candidates;
        // Needs an entry for each URL that gets asked; at() throws on a missing one.
        std::map<std::string, LocalVarnWebCheck> answers;
        LocalVarnWebStatus expected;
        std::vector<std::string> asked;
    };
    // Only an answer with an error message changes the text: after "A: refused" a 503 from B
    // leaves it alone, and an empty answer keeps noServerMessage. With two messages the later one
    // wins, giving "B: two".
    const std::vector<Case> cases{
        {"no candidates", {}, {},
         {.state = LocalVarnWebState::unavailable, .message = LocalVarnWebProbe::noServerMessage}, {}},
        {"first reachable wins", {"A", "B"}, {{"A", {.statusCode = 200}}, {"B", {.statusCode = 200}}},
         {.state = LocalVarnWebState::reachable, .url = "A",
          .message = LocalizationKit::CLILocalization::format("LocalVarnWebProbe.message", {"A", "200"})},
         {"A"}},
        {"refused then 503", {"A", "B"}, {{"A", {.errorMessage = "refused"}}, {"B", {.statusCode = 503}}},
         {.state = LocalVarnWebState::unavailable, .message = "A: refused"}, {"A", "B"}},
        {"not HTTP changes nothing", {"A"}, {{"A", {}}},
         {.state = LocalVarnWebState::unavailable, .message = LocalVarnWebProbe::noServerMessage}, {"A"}},
        {"last failure named", {"A", "B"}, {{"A", {.errorMessage = "one"}}, {"B", {.errorMessage = "two"}}},
         {.state = LocalVarnWebState::unavailable, .message = "B: two"}, {"A", "B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> asked;
        // Captures by reference; asked and c both outlive the probe.
        const LocalVarnWebProbe probe(c.candidates, [&](const std::string& url) {
            asked.push_back(url);
            return c.answers.at(url);
        });
        EXPECT_EQ(probe.detect(), c.expected);
        // Proves order and early stop: when A is reachable, B is not asked.
        EXPECT_EQ(asked, c.asked);
    }
    EXPECT_EQ(LocalVarnWebStatus::unknown().state, LocalVarnWebState::unknown);
    EXPECT_EQ(LocalVarnWebStatus::unknown().message, LocalizationKit::CLILocalization::string("session.msg.not_checked"));
}

}  // namespace
