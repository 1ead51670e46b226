/*
 * Tables of inputs and expected answers pin the built-in addresses, the reading of VARN_BASE_URL
 * and the VARN_DEV switch. Tests that need settings build an environment map and pass it in, so
 * the process environment plays no part and the order of the tests does not matter. Overrides and
 * drift are compared with the production address the code itself reports, so a new address needs
 * no edit here.
 */
#include "DorvaleCore/DorvaleDeveloperGate.h"
#include "DorvaleCore/VarnEndpoint.h"

#include "PlatformKit/URL.h"

#include <gtest/gtest.h>

using namespace DorvaleCore;

namespace {

TEST(VarnEndpointTest, ProductionValuesAreHttpsHostsWithoutPath)
{
    for (const std::string_view url : {VarnEndpoint::production(), VarnEndpoint::softwareStore()}) {
        SCOPED_TRACE(url);
        // A failed parse gives an empty result, so the assertion has to stop the test before parts
        // is dereferenced.
        const auto parts = PlatformKit::URL::parse(url);
        ASSERT_TRUE(parts);
        EXPECT_EQ(parts->scheme(), "https");
        EXPECT_EQ(parts->path(), "/");
        // The parser reports "/" even for a URL written without a path, so the raw text is checked
        // for a trailing slash.
        EXPECT_FALSE(url.ends_with("/"));
    }
    EXPECT_EQ(PlatformKit::URL::parse(VarnEndpoint::production())->host(), std::string(VarnEndpoint::productionHost()));
    EXPECT_EQ(PlatformKit::URL::parse(VarnEndpoint::softwareStore())->host(),
              std::string(VarnEndpoint::softwareStoreHost()));
}

TEST(VarnEndpointTest, OverrideTable)
{
    const std::string production(VarnEndpoint::production());
    struct Case {
        const char* name;
        std::optional<std::string> value;
        std::optional<std::string> override;
        std::optional<std::string> malformed;
    };
    // Outer blanks are cut, while case and a trailing slash stay as written. Blanks alone count as
    // unset, not as malformed.
    const std::vector<Case> cases{
        {"unset", std::nullopt, std::nullopt, std::nullopt},
        {"https with blanks", "  https://Store.Example/api/ \n", "https://Store.Example/api/", std::nullopt},
        {"upper-case scheme kept as written", "HTTPS://store.example", "HTTPS://store.example", std::nullopt},
        {"http on another machine stays the override", "http://store.example", "http://store.example", std::nullopt},
        {"ftp", "ftp://store.example", std::nullopt, "ftp://store.example"},
        {"no scheme", "store.example", std::nullopt, "store.example"},
        {"empty host", "http://", std::nullopt, "http://"},
        {"blanks only", "   ", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlatformKit::EnvironmentMap env{{"OTHER", "x"}};
        if (c.value) {
            env["VARN_BASE_URL"] = *c.value;
        }
        EXPECT_EQ(VarnEndpoint::override(env), c.override);
        EXPECT_EQ(VarnEndpoint::resolved(env), c.override.value_or(production));
        EXPECT_EQ(VarnEndpoint::malformedOverride(env), c.malformed);
    }
}

TEST(VarnEndpointTest, DriftTable)
{
    const std::string production(VarnEndpoint::production());
    const PlatformKit::EnvironmentMap none;
    const PlatformKit::EnvironmentMap local{{"VARN_BASE_URL", "http://127.0.0.1:9"}};
    EXPECT_EQ(VarnEndpoint::drift(std::nullopt, none), std::nullopt);
    EXPECT_EQ(VarnEndpoint::drift(production, none), std::nullopt);
    EXPECT_EQ(VarnEndpoint::drift(" " + production + "\n", none), std::nullopt);
    EXPECT_EQ(VarnEndpoint::drift(production + "/", none), production + "/");
    EXPECT_EQ(VarnEndpoint::drift("  ", none), std::nullopt);
    // Drift is measured against the resolved address, so under a local override the production
    // address is the one that differs.
    EXPECT_EQ(VarnEndpoint::drift(production, local), production);
    EXPECT_EQ(VarnEndpoint::drift("http://127.0.0.1:9", local), std::nullopt);
}

TEST(DorvaleDeveloperGateTest, ValueTable)
{
    // Case is ignored but blanks are not cut: " 1" leaves the gate closed.
    const std::vector<std::pair<std::optional<std::string>, bool>> cases{
        {"1", true}, {"TRUE", true}, {"On", true}, {"yes", true},
        {" 1", false}, {"2", false}, {"y", false}, {"", false}, {std::nullopt, false},
    };
    for (const auto& [value, enabled] : cases) {
        SCOPED_TRACE(value.value_or("<unset>"));
        PlatformKit::EnvironmentMap env;
        if (value) {
            env["VARN_DEV"] = *value;
        }
        EXPECT_EQ(DorvaleDeveloperGate::isEnabled(env), enabled);
    }
    EXPECT_EQ(DorvaleDeveloperGate::deniedHint.find('\n'), std::string_view::npos);
}

}  // namespace
