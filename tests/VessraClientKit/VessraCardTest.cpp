/*
 * Checks how cards, pins, summaries and credential contexts are read from JSON and which values
 * are derived from them, such as the host, the subtitle and whether a card can be selected.
 * Decoding tests pass literal text to VessraJSON and look at the resulting members or at the
 * error's kind, path and subject. Tests of derived values mostly build the records directly, so
 * members they leave out keep their declared defaults. Records that are written again must read
 * back equal. The tests share no state and need no order among themselves.
 */
#include "VessraClientKit/VessraCard.h"

#include "VessraClientKit/VessraDecodingError.h"
#include "VessraClientKit/VessraJSON.h"
#include "VessraClientKit/VessraSecret.h"

#include "PlatformKit/Dates.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace VessraClientKit;

namespace {

// Parses and decodes in one call. A bad literal leaves as an exception, so the calling test fails
// instead of going on with a half-filled card.
VessraCard cardFrom(const char* json)
{
    return VessraJSON::decodeText<VessraCard>(json);
}

}  // namespace

TEST(VessraCardTest, CardWithOnlyIdDecodesWithDefaults)
{
    const VessraCard card = cardFrom(R"({"id":" c-1 "})");
    EXPECT_EQ(card.id, " c-1 ");  // stored as sent; only the pin trims
    EXPECT_EQ(card.name, "");
    EXPECT_EQ(card.kind, "");
    EXPECT_EQ(card.managementState, "");
    EXPECT_TRUE(card.tags.empty());
    EXPECT_FALSE(card.locator.has_value());
    EXPECT_FALSE(card.ownerTenantID.has_value());
    EXPECT_FALSE(card.archivedAt.has_value());
    // Absent stays distinct from a sent false, which is why this member is optional and has no
    // default of false.
    EXPECT_FALSE(card.secretStored.has_value());
    // Without a locator the provider falls back to this fixed id; with one, the locator's own
    // providerID is returned, as the next test shows with "op".
    EXPECT_EQ(card.providerID(), "vessra-local");
    EXPECT_TRUE(card.isSelectable());
    // Empty parts add no separators, so a card without texts gives an empty string and not a run
    // of spaces.
    EXPECT_EQ(card.searchBlob(), "");
    EXPECT_EQ(card.subtitle(), "");
    EXPECT_EQ(card.pin().rawValue(), "c-1");
}

TEST(VessraCardTest, DecodesEveryFieldAndIgnoresUnknownKeys)
{
    const VessraCard card = cardFrom(R"({
        "id":"c-2","name":"Varn","kind":"apiToken","account":"me@example.com","host":"https://varn.example/api",
        "secretStored":true,"locator":{"providerID":"op","itemID":"i-9","path":"/vault/x"},
        "ownerTenantID":"  tenant:work \n","archivedAt":"2024-05-01T10:00:00Z","managementState":"managed",
        "tags":["a","b"],"unknown":{"deep":[1,2]}})");
    // Comparing the optional with true also fails when it is empty, so no separate has_value()
    // check is needed.
    EXPECT_EQ(card.secretStored, true);
    ASSERT_TRUE(card.locator.has_value());
    EXPECT_EQ(card.providerID(), "op");
    // The owner loses blanks and the line break at both ends while decoding, unlike the id, which
    // keeps them.
    EXPECT_EQ(card.ownerTenantID, "tenant:work");
    ASSERT_TRUE(card.archivedAt.has_value());
    EXPECT_EQ(PlatformKit::formatISO8601(*card.archivedAt), "2024-05-01T10:00:00Z");
    EXPECT_FALSE(card.isSelectable());
    EXPECT_EQ(card.subtitle(), "me@example.com \u00B7 varn.example");
    // The order is name, host as stored, inferred host, account, tags. The kind "apiToken" and the
    // locator's values are not part of the search text.
    EXPECT_EQ(card.searchBlob(), "Varn https://varn.example/api varn.example me@example.com a b");

    // Encoding writes what was stored, optional members only when present, and reads back equal.
    EXPECT_EQ(VessraJSON::decode<VessraCard>(nlohmann::json::parse(VessraJSON::encode(card).dump())), card);
    // An empty tag list is still written, while empty optionals leave no key behind, so a reader
    // can tell "not known" from "none".
    const PlatformKit::JsonValue bare = VessraJSON::encode(cardFrom(R"({"id":"x"})"));
    EXPECT_FALSE(bare.contains("locator"));
    EXPECT_FALSE(bare.contains("secretStored"));
    EXPECT_TRUE(bare.contains("tags"));
}

TEST(VessraCardTest, BlankOwnerTenantDecodesAsAbsent)
{
    // The JSON parser turns \n and \t into real whitespace. Trimming leaves nothing, and an empty
    // owner becomes nullopt, so later fallbacks treat it like a missing one.
    EXPECT_FALSE(cardFrom(R"({"id":"c","ownerTenantID":" \n\t"})").ownerTenantID.has_value());
    EXPECT_FALSE(cardFrom(R"({"id":"c","ownerTenantID":null})").ownerTenantID.has_value());
}

TEST(VessraCardTest, DecodingFailuresNameTheirPlace)
{
    struct Case {
        const char* json;
        VessraDecodingError::Kind kind;
        const char* path;
        const char* subject;
    };
    // Paths join keys and array positions with dots, and the root is the empty path. A missing key
    // is reported at its container with the key as subject: the second element without an id gives
    // "Index 1" and "id". A null or mistyped value is reported at its own place with the expected
    // type as subject: a null id gives "Index 0.id" and "String".
    const Case cases[] = {
        {R"([{"id":"a"},{"name":"no id"}])", VessraDecodingError::Kind::keyNotFound, "Index 1", "id"},
        {R"([{"id":null}])", VessraDecodingError::Kind::valueNotFound, "Index 0.id", "String"},
        {R"([{"id":"a","tags":["x",3]}])", VessraDecodingError::Kind::typeMismatch, "Index 0.tags.Index 1", "String"},
        {R"([{"id":"a","secretStored":"yes"}])", VessraDecodingError::Kind::typeMismatch, "Index 0.secretStored", "Bool"},
        {R"([{"id":"a","archivedAt":"yesterday"}])", VessraDecodingError::Kind::dataCorrupted, "Index 0.archivedAt", "Date"},
        {R"([{"id":"a","locator":{"providerID":"p"}}])", VessraDecodingError::Kind::keyNotFound, "Index 0.locator", "itemID"},
        {R"({"result":[]})", VessraDecodingError::Kind::typeMismatch, "", "Array<Any>"},
        {R"([7])", VessraDecodingError::Kind::typeMismatch, "Index 0", "Dictionary<String, Any>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        try {
            (void)VessraJSON::decodeText<std::vector<VessraCard>>(c.json);
            // Reached when nothing was thrown. It records the failure without returning, so the
            // remaining cases still run.
            ADD_FAILURE() << "decoded";
        } catch (const VessraDecodingError& error) {
            EXPECT_EQ(error.kind(), c.kind);
            EXPECT_EQ(error.pathText(), c.path);
            EXPECT_EQ(error.subject(), c.subject);
        }
    }
}

TEST(VessraCardTest, AgentAndTenantDefaults)
{
    // A missing flag means enabled; the explicit false below must survive that default.
    const VessraAgentSummary agent = VessraJSON::decodeText<VessraAgentSummary>(R"({"id":"app:x@mac"})");
    EXPECT_TRUE(agent.enabled);
    EXPECT_EQ(agent.executablePath, "");
    EXPECT_FALSE(VessraJSON::decodeText<VessraAgentSummary>(R"({"id":"a","enabled":false})").enabled);

    // For purpose, null counts as absent and gives the empty default, whereas a card's null id is
    // an error: null is accepted here because the member has a default.
    const VessraTenantSummary tenant =
        VessraJSON::decodeText<VessraTenantSummary>(R"({"id":"t","name":"T","slug":"t","purpose":null})");
    EXPECT_FALSE(tenant.isActive);
    EXPECT_EQ(tenant.purpose, "");
    EXPECT_TRUE(tenant.agentIDs.empty());
    // The slug has no default, so leaving it out throws even though id and name are present.
    EXPECT_THROW((void)VessraJSON::decodeText<VessraTenantSummary>(R"({"id":"t","name":"T"})"), VessraDecodingError);
}

TEST(VessraCardTest, DumpAndArchiveRules)
{
    // The state is compared with exact case: "Dump" leaves the card selectable, "dump" takes it
    // out.
    VessraCard card{.id = "c", .managementState = "Dump"};
    EXPECT_FALSE(card.isDump());
    EXPECT_TRUE(card.isSelectable());
    card.managementState = "dump";
    EXPECT_TRUE(card.isDump());
    EXPECT_FALSE(card.isSelectable());
    card.managementState = "active";
    // Second 0 is still a date. Having a value at all marks the card as archived, so the check
    // must not treat zero as unset.
    card.archivedAt = PlatformKit::fromUnixSeconds(0);
    EXPECT_FALSE(card.isSelectable());
}

TEST(VessraCardTest, InferredHost)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"  \n", ""},
        {"varn.example", "varn.example"},
        {" varn.example/api/v1 ", "varn.example"},
        {"https://varn.example:8443/login?x=1", "varn.example"},
        {"https://user@varn.example/", "varn.example"},
        {"HTTPS://Varn.example/a", "Varn.example"},
        {"https://", "https://"},
        {"http:///path/only", "path"},
        {"localhost:8080/x", "localhost:8080"},
        {"//cdn.example/x", "cdn.example"},
        {"https://[::1]:8443/x", "::1"},
        {"ssh://git@git.example:22/repo", "git.example"},
        {"https://0x7f.1/", "127.0.0.1"},  // the host a request to it would reach
    };
    for (const auto& [host, expected] : cases) {
        SCOPED_TRACE(host);
        EXPECT_EQ((VessraCard{.id = "c", .host = host}).inferredHost(), expected);
    }
}

TEST(VessraCardTest, SubtitleDropsEmptyParts)
{
    // One part alone carries no separator, and the host part is the inferred one, so "h.example/x"
    // loses its path.
    EXPECT_EQ((VessraCard{.id = "c", .account = "me"}).subtitle(), "me");
    EXPECT_EQ((VessraCard{.id = "c", .host = "h.example/x"}).subtitle(), "h.example");
}

TEST(VessraCardTest, PinAlwaysTrims)
{
    EXPECT_EQ(VessraCard::Pin("  card-7\n").rawValue(), "card-7");
    EXPECT_TRUE(VessraCard::Pin(" \t\r\n").isEmpty());
    // Decoding trims too, so a stored pin and one built in code compare equal. In JSON a pin is a
    // bare string, not an object.
    EXPECT_EQ(VessraJSON::decodeText<VessraCard::Pin>(R"(" card-7 ")"), VessraCard::Pin("card-7"));
    EXPECT_EQ(VessraJSON::encode(VessraCard::Pin(" p ")), PlatformKit::JsonValue("p"));
}

TEST(VessraCardTest, SelectableKeepsThePinnedCardInOrder)
{
    // Two cards that cannot be selected sit between two that can, so a pinned card that was
    // appended at the end would show up as a wrong order.
    const std::vector<VessraCard> cards{
        {.id = "a"},
        {.id = " archived ", .archivedAt = PlatformKit::fromUnixSeconds(0)},
        {.id = "dumped", .managementState = "dump"},
        {.id = "b"},
    };
    auto ids = [](const std::vector<VessraCard>& kept) {
        std::vector<std::string> result;
        for (const VessraCard& card : kept) {
            result.push_back(card.id);
        }
        return result;
    };
    // An empty pin matches no card, so both the archived and the dumped one are left out.
    EXPECT_EQ(ids(VessraCard::selectable(cards, VessraCard::Pin(""))), (std::vector<std::string>{"a", "b"}));
    // The pin "archived" matches the id " archived " because the comparison uses the card's
    // trimmed pin; the card itself comes back with its blanks.
    EXPECT_EQ(ids(VessraCard::selectable(cards, VessraCard::Pin("archived"))),
              (std::vector<std::string>{"a", " archived ", "b"}));
    EXPECT_EQ(ids(VessraCard::selectable(cards, VessraCard::Pin("dumped"))),
              (std::vector<std::string>{"a", "dumped", "b"}));
}

TEST(VessraCardTest, ContextPicksTheTenant)
{
    const VessraCard owned{.id = " c ", .ownerTenantID = "tenant:owner"};
    const VessraCard unowned{.id = "c"};
    struct Case {
        const VessraCard* card;
        std::optional<std::string> tenant;
        const char* expected;
    };
    // A given tenant wins once trimmed, unless it is blank; next comes the card's owner, and last
    // the fallback, which is passed on as it is, blanks included.
    const Case cases[] = {
        {&owned, " tenant:given ", "tenant:given"},
        {&owned, "  ", "tenant:owner"},
        {&owned, std::nullopt, "tenant:owner"},
        {&unowned, " ", " fallback "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        const VessraCredentialContext context = c.card->context(" agent ", c.tenant, " fallback ");
        EXPECT_EQ(context.tenantID, c.expected);
        EXPECT_EQ(context.credentialID, c.card->id);  // untrimmed
        EXPECT_EQ(context.agentID, " agent ");
    }
}

TEST(VessraCardTest, SecretNeverPrintsItsValue)
{
    const VessraSecret secret{.credentialID = "c-1", .credentialName = "n", .username = "alice", .value = "hunter2"};
    EXPECT_EQ(secret.description(), "VessraSecret(c-1, <redacted>)");
    // Streaming is checked apart from description(), since it is a second way for the value to
    // reach a log. The user name is withheld as well.
    std::ostringstream printed;
    printed << secret;
    EXPECT_EQ(printed.str(), "VessraSecret(c-1, <redacted>)");
    EXPECT_EQ(printed.str().find("hunter2"), std::string::npos);
    EXPECT_EQ(printed.str().find("alice"), std::string::npos);
}

TEST(VessraCardTest, RecordsReadBackWhatTheyWrite)
{
    // Goes through real text, not just a JSON value in memory, so writing and parsing are covered
    // too. The parameter's type is a const reference, and decay_t strips it to the plain record
    // type that decodeText needs.
    auto roundTrip = [](const auto& record) {
        using Record = std::decay_t<decltype(record)>;
        return VessraJSON::decodeText<Record>(PlatformKit::writeJson(VessraJSON::encode(record)));
    };
    const VessraTenantSummary tenant{.id = "t", .name = "Work", .slug = "work", .purpose = "p",
                                     .agentIDs = {"a"}, .isActive = true, .rootPaths = {"/r"}};
    const VessraAgentSummary agent{.id = "app:x@mac", .name = "X", .executablePath = "/x", .enabled = false};
    const VessraCredentialContext context{.tenantID = "t", .credentialID = "c", .agentID = "a"};
    // The level is empty on purpose: it must be left out of the JSON and still read back as
    // nullopt.
    const VessraAccessCheck check{.credentialID = "c", .credentialName = "n", .agentID = "a", .tenantID = "t",
                                  .allowed = false, .level = std::nullopt, .reason = "no grant"};
    EXPECT_EQ(roundTrip(tenant), tenant);
    EXPECT_EQ(roundTrip(agent), agent);
    EXPECT_EQ(roundTrip(context), context);
    EXPECT_EQ(roundTrip(check), check);
    EXPECT_FALSE(VessraJSON::encode(check).contains("level"));
}
