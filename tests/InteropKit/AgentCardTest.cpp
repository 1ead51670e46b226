/*
 * Checks how an AgentCard goes to JSON and back, and the small views that read its capability
 * manifest. Reading is strict about the source name and the provider, but takes any format
 * version. The optional members keep the difference between absent and empty in both directions,
 * so equality of cards after a round trip is the main test.
 */
#include "InteropKit/AgentCard.h"

#include "PlatformKit/Json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace InteropKit;

namespace {

// Goes through real text rather than comparing JSON values in memory, so the writer and the parser
// are both covered.
nlohmann::json roundTripJson(const AgentCard& card)
{
    return PlatformKit::parseJson(PlatformKit::writeJson(card.toJson()));
}

// The smallest card: no provider version and none of the four optional members. Tests add to a
// copy of it.
AgentCard baseCard()
{
    return AgentCard{"1.0", AgentCard::Source::registry, {"shot", "Shot", std::nullopt, "Takes screenshots"},
                     std::nullopt, std::nullopt, std::nullopt, std::nullopt};
}

}  // namespace

TEST(AgentCardTest, SourceMustBeOneOfTheThreeExactNames)
{
    // The text stops right after the source key; each use appends a quoted value and the closing
    // brace.
    const std::string base = R"({"specVersion":"2.0","provider":{"slug":"s","name":"n"},"source":)";
    EXPECT_EQ(AgentCard::fromJson(nlohmann::json::parse(base + "\"app\"}")).source, AgentCard::Source::app);
    EXPECT_THROW((void)AgentCard::fromJson(nlohmann::json::parse(base + "\"App\"}")), PlatformKit::JsonDecodeError);
    // The plain lookup gives no value for an unknown name, where fromJson throws.
    EXPECT_EQ(AgentCard::sourceFromString("fallback"), AgentCard::Source::fallback);
    EXPECT_EQ(AgentCard::sourceFromString("Registry"), std::nullopt);
    // The format version is carried, not checked.
    EXPECT_EQ(AgentCard::fromJson(nlohmann::json::parse(base + "\"app\"}")).specVersion, "2.0");
    // The source is valid here, so it is the missing provider that makes the reading fail.
    EXPECT_THROW((void)AgentCard::fromJson(nlohmann::json::parse(R"({"specVersion":"1","source":"app"})")),
                 PlatformKit::JsonDecodeError);
}

TEST(AgentCardTest, AbsentMembersAreLeftOutAndEmptyListsKept)
{
    const nlohmann::json bare = roundTripJson(baseCard());
    for (const char* key : {"capabilities", "skills", "interfaces", "extensions"}) {
        EXPECT_FALSE(bare.contains(key)) << key;
    }
    EXPECT_FALSE(bare["provider"].contains("version"));
    EXPECT_EQ(bare["provider"]["description"], "Takes screenshots");
    // null reads as absent.
    nlohmann::json withNull = bare;
    withNull["capabilities"] = nullptr;
    withNull["skills"] = nullptr;
    EXPECT_EQ(AgentCard::fromJson(withNull), baseCard());

    AgentCard empty = baseCard();
    empty.skills = std::vector<AgentCard::Skill>{};
    // An empty list and an absent one are different cards. The checks below make sure the JSON
    // keeps them apart, as an empty array and a missing key.
    EXPECT_NE(empty, baseCard());
    const nlohmann::json emptyJson = roundTripJson(empty);
    EXPECT_EQ(emptyJson["skills"], nlohmann::json::array());
    EXPECT_EQ(AgentCard::fromJson(emptyJson), empty);
    EXPECT_EQ(AgentCard::fromJson(emptyJson).skills, std::vector<AgentCard::Skill>{});
}

TEST(AgentCardTest, FullCardRoundTripsAndViewsReadTheManifest)
{
    AgentCard card = baseCard();
    EXPECT_TRUE(card.cliCommandNames().empty());
    EXPECT_FALSE(card.hasCapabilityDetail());

    Capabilities caps;
    caps.name = "shot";
    caps.version = "1";
    caps.cli = "shot";
    // Fills the manifest with everything but commands, to show that the views look at the commands
    // alone. The cli name set above does not count as a command name either.
    caps.procedures = {Procedure{"p", "P", "", "ops", {}}};
    caps.depends = {{"ffmpeg", "command", "ffmpeg", true, "video", std::nullopt}};
    card.capabilities = caps;
    EXPECT_FALSE(card.hasCapabilityDetail());  // procedures and dependencies do not count
    EXPECT_TRUE(card.cliCommandNames().empty());

    card.capabilities->commands = {{"list", "", true}, {"open", "", false}, {"list", "again", false}};
    EXPECT_TRUE(card.hasCapabilityDetail());
    // The names keep the order of the manifest, and a repeated name is not merged.
    EXPECT_EQ(card.cliCommandNames(), (std::vector<std::string>{"list", "open", "list"}));

    card.skills = std::vector<AgentCard::Skill>{{"capture", "Capture", std::nullopt, "docs/capture.md"}};
    card.interfaces = std::vector<AgentCard::Interface>{{"cli", "/usr/bin/shot", std::nullopt}};
    card.extensions = std::vector<AgentCard::Extension>{{"x", "https://example.org/x", std::nullopt}};
    const nlohmann::json json = roundTripJson(card);
    EXPECT_EQ(AgentCard::fromJson(json), card);
    // Absent members are left out inside list entries too, not written as null.
    EXPECT_FALSE(json["skills"][0].contains("description"));
    // Asks the card's own value, because nlohmann::json sorts its keys and would put capabilities
    // first.
    const PlatformKit::JsonValue ordered = card.toJson();
    EXPECT_EQ(ordered.begin().key(), "specVersion");
}
