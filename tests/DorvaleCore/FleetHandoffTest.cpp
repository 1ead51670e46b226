/*
 * Checks the texts and argument lists used to hand fleet work to another command-line tool, and
 * how that tool's output is read back. No tool is started: the tests call the functions with fixed
 * values and compare the result. On the way back, names are taken from JSON buried in log text and
 * then turned into catalog ids.
 */
#include "DorvaleCore/FleetFreshnessDelegate.h"
#include "DorvaleCore/StaleSourceIDs.h"

#include "LocalizationKit/CLILocalization.h"

#include "TempHome.h"

#include <gtest/gtest.h>

using namespace DorvaleCore;

namespace {

using Args = std::vector<std::string>;

TEST(FleetFreshnessDelegateTest, RolloutArgumentsKeepTheirOrder)
{
    // The order is fixed as stale-only, dry-run, json, and a flag that is off leaves no gap
    // behind.
    const struct {
        bool staleOnly, json, dryRun;
        Args expected;
    } cases[] = {
        {false, false, false, {"rollout"}},
        {true, true, false, {"rollout", "--stale-only", "--json"}},
        {false, true, true, {"rollout", "--dry-run", "--json"}},
        {true, true, true, {"rollout", "--stale-only", "--dry-run", "--json"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.expected));
        EXPECT_EQ(FleetFreshnessDelegate::rolloutArguments(c.staleOnly, c.json, c.dryRun), c.expected);
    }
}

TEST(FleetFreshnessDelegateTest, MessagesNameTheOwningTool)
{
    TestSupport::TempHome home;
    using LocalizationKit::CLILocalization::format;
    // The expected text comes from the same localization table, so this pins the key and its
    // arguments, not the wording in one language.
    EXPECT_EQ(FleetFreshnessDelegate::staleOnlyHandoffMessage(), format("FleetFreshnessDelegate.string", {"ordwin"}));
    EXPECT_EQ(FleetFreshnessDelegate::allRefusedMessage(),
              "fleet update --all 은 Dorvale 가 373 install 을 fork 하지 않는다. "
                  + format("FleetFreshnessDelegate.string-2", {"ordwin", "ordwin"}));
}

// Blanks only decide whether the root is given at all. A root that is used goes through untrimmed,
// so " /src/mono" keeps its leading space.
TEST(StaleSourceIDsTest, HealthArgumentsAddTheRootOnlyWhenNotBlank)
{
    EXPECT_EQ(StaleSourceIDs::pathCLIHealthArguments(std::nullopt), (Args{"stale-source", "--json"}));
    EXPECT_EQ(StaleSourceIDs::pathCLIHealthArguments(" \t\n"), (Args{"stale-source", "--json"}));
    EXPECT_EQ(StaleSourceIDs::pathCLIHealthArguments(" /src/mono"),
              (Args{"stale-source", "--json", "--repo", " /src/mono"}));
}

TEST(StaleSourceIDsTest, ReadsNamesFromTheFirstJSONValueOfTheOutput)
{
    // Empty or missing names are skipped one by one, but a single element that is not an object,
    // such as the 2, empties the whole result. Brackets inside strings, as in "a}b", must not end
    // the value early. The row that starts with an invalid byte yields nothing, although the JSON
    // after it is well formed.
    const struct {
        std::string output;
        Args names;
    } cases[] = {
        {"scanning…\n[{\"name\":\"pendrel\"},{\"name\":\"\"},{\"other\":1}]\ndone in 2s\n", {"pendrel"}},
        {"log line\n{\"result\":[{\"name\":\"a}b\"},{\"name\":\"c\\\"]\"}]} trailing } text ]", {"a}b", "c\"]"}},
        {R"({"result":{"name":"pendrel"}})", {}},
        {R"([{"name":"pendrel"},2])", {}},
        {"no json here", {}},
        {"[{\"name\":\"unclosed\"}", {}},
        {"\xff[{\"name\":\"x\"}]", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        EXPECT_EQ(StaleSourceIDs::names(c.output), c.names);
    }
    // Two brackets open and two close, so counting alone would accept this text; parsing must
    // still reject it.
    EXPECT_EQ(StaleSourceIDs::firstJSONValue("{\"a\":[1}}"), std::nullopt) << "closed at depth 1 but not JSON";
}

// "pendrel" gains the "-tarko" ending, while names already ending in "-tarko" or "-ios" stay as
// they are. The bare "tarko" has no hyphen and so becomes "tarko-tarko".
TEST(StaleSourceIDsTest, CatalogIDsAreMonorepoFolderNames)
{
    const std::string output =
        R"(x [{"name":"pendrel"},{"name":"brisolt-tarko"},{"name":"viewer-ios"},{"name":"tarko"}] y)";
    EXPECT_EQ(StaleSourceIDs::catalogIDs(output),
              (Args{"pendrel-tarko", "brisolt-tarko", "viewer-ios", "tarko-tarko"}));
}

}  // namespace
