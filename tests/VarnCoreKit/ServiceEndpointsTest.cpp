/*
 * Checks how environment variables decide the local web addresses, the loopback host and the
 * remote base address. The first two are fixed once per process, so each combination runs in a
 * child process that reports through its exit code. The remote base is read anew on each use and
 * can be tested within one process.
 */
#include "VarnCoreKit/ServiceEndpoints.h"

#include "TempHome.h"

#include "PlatformKit/URL.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <optional>

using namespace VarnCoreKit;

namespace {

/// In a child process (the values are computed once per process): sets the variables,
/// then exits 0 when the candidates and the loopback host are as expected.
void expectInChild(const std::vector<std::pair<const char*, std::optional<std::string>>>& environment,
                   const std::vector<std::string>& candidates, const std::string& host)
{
    EXPECT_EXIT(
        {
            for (const auto& [name, value] : environment) {
                // An absent value removes the variable, which is a different case from setting it
                // to an empty string.
                if (value) {
                    setenv(name, value->c_str(), 1);
                } else {
                    unsetenv(name);
                }
            }
            const bool same = ServiceEndpoints::varnWebCandidates() == candidates && ServiceEndpoints::loopbackHost() == host;
            // A later change of the environment no longer reaches the values.
            setenv("VARN_WEB_URLS", "http://changed:1", 1);
            setenv("VARN_LOOPBACK_HOST", "changed", 1);
            const bool kept = ServiceEndpoints::varnWebCandidates() == candidates && ServiceEndpoints::loopbackHost() == host;
            std::exit(same && kept ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ServiceEndpointsTest, CandidatesAndLoopbackHostPerProcess)
{
    // This style runs the test program afresh for each child, so no values computed earlier are
    // inherited, as they could be after a plain fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::optional<std::string> unset;
    expectInChild({{"VARN_LOOPBACK_HOST", unset}, {"VARN_WEB_URLS", unset}},
                  {"http://127.0.0.1:8001", "http://127.0.0.1:8585", "http://127.0.0.1:8000"}, "127.0.0.1");
    expectInChild({{"VARN_LOOPBACK_HOST", "localhost"}, {"VARN_WEB_URLS", unset}},
                  {"http://localhost:8001", "http://localhost:8585", "http://localhost:8000"}, "localhost");
    // Empty pieces between commas are dropped.
    expectInChild({{"VARN_LOOPBACK_HOST", unset}, {"VARN_WEB_URLS", "http://a:1,,http://b:2"}},
                  {"http://a:1", "http://b:2"}, "127.0.0.1");
    // Commas alone still count as a setting and leave no candidates, while the empty string in the
    // next case brings back the defaults.
    expectInChild({{"VARN_LOOPBACK_HOST", unset}, {"VARN_WEB_URLS", ",,"}}, {}, "127.0.0.1");
    expectInChild({{"VARN_LOOPBACK_HOST", unset}, {"VARN_WEB_URLS", ""}},
                  {"http://127.0.0.1:8001", "http://127.0.0.1:8585", "http://127.0.0.1:8000"}, "127.0.0.1");
    expectInChild({{"VARN_LOOPBACK_HOST", unset}, {"VARN_WEB_URLS", "http://a:1, http://b:2,not a url"}},
                  {"http://a:1"}, "127.0.0.1");
    // A host with a blank in it spoils all three default addresses, yet loopbackHost still returns
    // it as written.
    expectInChild({{"VARN_LOOPBACK_HOST", "bad host"}, {"VARN_WEB_URLS", unset}}, {}, "bad host");
}

TEST(ServiceEndpointsTest, RemoteBaseIsReadOnEveryUse)
{
    const std::string production(ServiceEndpoints::productionBaseURLString());
    EXPECT_EQ(PlatformKit::URL::parse(production)->scheme(), "https");
    TestSupport::TempHome home;
    // Empty counts as not set, so the production address applies.
    home.setEnv("VARN_BASE_URL", "");
    EXPECT_EQ(ServiceEndpoints::defaultRemoteBaseURLString(), production);
    home.setEnv("VARN_BASE_URL", " http://127.0.0.1:9 ");
    EXPECT_EQ(ServiceEndpoints::defaultRemoteBaseURLString(), " http://127.0.0.1:9 ") << "taken as written";
    EXPECT_EQ(ServiceEndpoints::probeTimeout, 2.0);
}

}  // namespace
