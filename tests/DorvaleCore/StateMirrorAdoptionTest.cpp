/*
 * Publishes the hub state twice into a temporary mirror folder and reads the resulting file back.
 * The second call must replace the first, and the state part must survive decoding and encoding
 * unchanged.
 */
#include "DorvaleCore/StateMirrorAdoption.h"

#include "TempHome.h"

#include "PlatformKit/FileSystem.h"

#include <gtest/gtest.h>

namespace {

using namespace DorvaleCore;

TEST(HubStateMirrorAdoptionTest, PublishesTheHubStateAndReplacesIt)
{
    TestSupport::TempHome home;
    home.setEnv("TARKO_APP_STATE_DIRECTORY", home.file("mirror"));
    // Taken before publishing as the lower bound for generatedAt; the check further down allows
    // one second of slack.
    const double before = PlatformKit::referenceDateSeconds(PlatformKit::now());

    StateMirrorAdoption::publish("first");
    StateMirrorAdoption::publish("hub-ia-v1");

    const auto bytes = PlatformKit::readFile(home.file("mirror/dorvale.json"));
    ASSERT_TRUE(bytes);
    const auto file = nlohmann::json::parse(*bytes);
    std::vector<std::string> keys;
    // nlohmann::json keeps object keys sorted, so the expected list is alphabetical and says
    // nothing about the order in which they were written.
    for (const auto& [key, value] : file.items()) {
        keys.push_back(key);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"app", "state", "updatedAt"}));
    EXPECT_EQ(file["app"], "dorvale");
    EXPECT_TRUE(file["updatedAt"].is_string());
    const auto& state = file["state"];
    EXPECT_EQ(state["status"], "hub-ia-v1") << "the second publication replaced the first";
    EXPECT_EQ(state["cli"], "dorvale");
    EXPECT_EQ(state["cliReady"], true);
    ASSERT_TRUE(state["generatedAt"].is_number());
    EXPECT_GE(state["generatedAt"].get<double>(), before - 1);

    const StateMirrorAdoption::State decoded = StateMirrorAdoption::State::fromJson(state);
    EXPECT_EQ(decoded.status, "hub-ia-v1");
    // Compares whole states after a trip through text, which also covers fields not checked singly
    // above.
    EXPECT_EQ(StateMirrorAdoption::State::fromJson(nlohmann::json::parse(decoded.toJson().dump())), decoded);
}

}  // namespace
