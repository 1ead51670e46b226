/*
 * Checks the summary PluginFleetHub builds for a tenant from the plug-ins in a registry. Each
 * plug-in becomes a card with its description, its fast state turned into text and a verdict on
 * its health, and the summary counts the cards and the healthy ones. StatePlugin supplies fast
 * states set by the test, while CLI adapters pointing at real, absent and non-executable files
 * supply the health cases. None of the plug-ins has to be run for this.
 */
#include "PluginKit/PluginFleetHub.h"

#include "PluginKit/CLIProcessPluginAdapter.h"

#include "PluginTestSupport.h"
#include "TempHome.h"

#include "PlatformKit/Json.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace PluginKit;

namespace {

// A plug-in whose fast state the test sets.
class StatePlugin final : public AppPlugin {
public:
    StatePlugin(std::string id, std::optional<PluginValueMap> state) : m_id(std::move(id)), m_state(std::move(state)) {}
    std::string id() const override { return m_id; }
    std::string name() const override { return m_id + " name"; }
    std::string version() const override { return "3.1"; }
    std::vector<std::string> actions() const override { return {"run", "stop"}; }
    std::vector<std::string> dependencies() const override { return {"core"}; }
    PluginValueMap execute(const std::string&, const std::vector<std::string>&) override { return {}; }
    // Replaces the default reader, so the state comes from the constructor and neither the context
    // nor a file plays a part.
    std::optional<PluginValueMap> readFastState(const PluginExecutionContext&) const override { return m_state; }

private:
    std::string m_id;
    std::optional<PluginValueMap> m_state;
};

// Returns a reference into the summary's own cards, so the summary must be kept in a variable for
// as long as the card is used.
const PluginFleetHub::PluginStatusCard& cardOf(const PluginFleetHub::TenantHubSummary& summary, const std::string& id)
{
    for (const auto& card : summary.cards) {
        if (card.pluginId == id) {
            return card;
        }
    }
    // There is no card to refer to, so the test is ended with the id in the message.
    throw std::runtime_error("no card " + id);
}

}  // namespace

TEST(PluginFleetHubTest, EmptyRegistryGivesAnEmptySummaryForTheTenant)
{
    PluginRegistry registry;
    const auto summary = PluginFleetHub().collectSummary({"acme", std::nullopt}, registry);
    // The tenant is taken from the context and is present even with no plug-in to report on.
    EXPECT_EQ(summary, (PluginFleetHub::TenantHubSummary{"acme", 0, 0, {}}));
}

TEST(PluginFleetHubTest, FastStateBecomesTextAndDecidesHealth)
{
    TestSupport::TempHome home;
    home.setEnv("TARKO_APP_STATE_DIRECTORY", home.file("state"));  // the default reader finds nothing
    // The two files have the same contents and differ only in the execute permission, so that
    // alone separates "plain" from "runnable" below.
    TestSupport::writeTestFile(home.file("bin/plain"), "#!/bin/sh\n", 0644);
    TestSupport::writeTestFile(home.file("bin/runnable"), "#!/bin/sh\n", 0755);

    PluginRegistry registry;
    registry.registerPlugin(std::make_shared<StatePlugin>(
        "stateful", PluginValueMap{{"count", 3}, {"ratio", 2.5}, {"status", "ok"}, {"on", true},
                                   {"none", nullptr}, {"list", {1, 2}}, {"path", "/a/b"}}));
    registry.registerPlugin(std::make_shared<StatePlugin>("empty", PluginValueMap{}));
    registry.registerPlugin(std::make_shared<StatePlugin>("silent", std::nullopt));
    registry.registerPlugin(std::make_shared<CLIProcessPluginAdapter>("missing", "M", "1", std::vector<std::string>{},
                                                                      std::vector<std::string>{},
                                                                      home.file("bin/absent")));
    registry.registerPlugin(std::make_shared<CLIProcessPluginAdapter>("plain", "P", "1", std::vector<std::string>{},
                                                                      std::vector<std::string>{},
                                                                      home.file("bin/plain")));
    registry.registerPlugin(std::make_shared<CLIProcessPluginAdapter>("runnable", "R", "1", std::vector<std::string>{},
                                                                      std::vector<std::string>{},
                                                                      home.file("bin/runnable")));

    const auto summary = PluginFleetHub().collectSummary({"acme", std::nullopt}, registry);
    const auto& stateful = cardOf(summary, "stateful");
    // Strings are taken over without quotes, while other values appear as their JSON text: 2.5
    // gives "2.5", null gives "null" and the list gives "[1,2]". The slashes in the path are not
    // escaped.
    EXPECT_EQ(stateful.fastState, (std::map<std::string, std::string>{{"count", "3"}, {"ratio", "2.5"},
                                                                      {"status", "ok"}, {"on", "true"},
                                                                      {"none", "null"}, {"list", "[1,2]"},
                                                                      {"path", "/a/b"}}));
    EXPECT_TRUE(stateful.isHealthy);
    EXPECT_EQ(stateful.name, "stateful name");
    EXPECT_EQ(stateful.version, "3.1");
    EXPECT_EQ(stateful.actions, (std::vector<std::string>{"run", "stop"}));
    EXPECT_EQ(stateful.dependencies, (std::vector<std::string>{"core"}));

    // Health does not depend on having a fast state: "silent" offers none and is still healthy. A
    // CLI plug-in is healthy only when its file exists and can be executed. An empty state and no
    // state look alike on the card.
    const std::vector<std::pair<std::string, bool>> health = {
        {"empty", true}, {"silent", true}, {"missing", false}, {"plain", false}, {"runnable", true}};
    for (const auto& [id, healthy] : health) {
        SCOPED_TRACE(id);
        EXPECT_EQ(cardOf(summary, id).isHealthy, healthy);
        EXPECT_TRUE(cardOf(summary, id).fastState.empty());
    }
    EXPECT_EQ(summary.totalPlugins, 6);
    // The healthy ones are stateful, empty, silent and runnable; missing and plain are the other
    // two of the six.
    EXPECT_EQ(summary.healthyCount, 4);
    EXPECT_EQ(summary.tenantId, "acme");

    // Goes through real JSON text and not just the value tree, so a field lost or changed by
    // writing or parsing would break the equality.
    const auto back = PluginFleetHub::TenantHubSummary::fromJson(
        PlatformKit::parseJson(PlatformKit::writeJson(summary.toJson())));
    EXPECT_EQ(back, summary);
}
