/*
 * Checks how an API key is resolved and a permission is checked for a vault card, with a fake
 * vault in place of the real client. Each test sets the fake's fields, passes the fake to a static
 * call of VessraVarnAccess, then compares the result or error text, and in the key tests also the
 * log of questions and the last context sent. The fixture starts with one enabled agent and one
 * card that has an owner tenant, and a test changes only what its case needs. Key failures must
 * arrive as VarnVaultError, while a permission check reports its failures in its result.
 */
#include "VarnCoreKit/VessraVarnAccess.h"

#include "VarnCoreKit/VarnVaultError.h"

#include "VessraClientKit/VessraClientError.h"
#include "VessraClientKit/VessraIdentity.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace VarnCoreKit;
using namespace VessraClientKit;

namespace {

// The tests compare these texts for exact equality, so a change of wording in the code under test
// must be made here too.
constexpr const char* noCard = "Vault 카드가 선택되지 않았습니다.";
constexpr const char* notRegistered =
    "이 앱이 Vessra 에 등록돼 있지 않습니다. Vessra 에서 이 실행 경로로 에이전트를 등록하세요.";
constexpr const char* fetchFailed = "Vessra에서 자격을 받지 못했습니다. grant 와 앱 실행 경로 등록을 확인하세요.";
constexpr const char* noSecret = "이 카드에는 비밀이 아직 없습니다. Vessra에서 채우세요.";
constexpr const char* checkFailed = "Vessra 권한 확인에 실패했습니다. Vessra 앱과 grant 상태를 확인하세요.";
constexpr const char* grantNeeded = "Vessra에서 Varn에 이 카드의 사용 권한을 부여하세요.";

/// A vault that answers from fields and counts every question.
class FakeVault final : public VessraAccessClient {
public:
    std::vector<VessraAgentSummary> agentList;
    std::vector<VessraCard> cards;
    // No value makes fetch throw. A blank value is still returned, which is a different refusal.
    std::optional<std::string> secret = "store-key";
    // Empty by default, so check throws until a test sets an answer.
    std::optional<VessraAccessCheck> answer;
    // Holds the questions in call order. Only credentials, check, fetch and agents add to it;
    // tenants and use leave no entry.
    std::vector<std::string> asked;
    std::optional<VessraCredentialContext> lastContext;

    std::vector<VessraTenantSummary> tenants() override { return {}; }
    std::vector<VessraCard> credentials() override
    {
        asked.push_back("credentials");
        return cards;
    }
    VessraAccessCheck check(const VessraCredentialContext& context) override
    {
        // Logged before the possible throw, so a failed question still shows in the log and the
        // context.
        asked.push_back("check");
        lastContext = context;
        if (!answer) {
            throw VessraClientError::commandFailed(1, "helper missing");
        }
        return *answer;
    }
    VessraUseResult use(const VessraCredentialContext&, const std::vector<std::string>&, std::optional<double>) override
    {
        return {};
    }
    VessraSecret fetch(const VessraCredentialContext& context) override
    {
        asked.push_back("fetch");
        lastContext = context;
        if (!secret) {
            throw VessraClientError::commandFailed(77, "권한 거부");
        }
        // The secret goes out untrimmed, so any trimming a test sees was done by the code under
        // test.
        return VessraSecret{.credentialID = context.credentialID, .value = *secret};
    }
    std::vector<VessraAgentSummary> agents() override
    {
        asked.push_back("agents");
        return agentList;
    }
};

class VessraVarnAccessTest : public ::testing::Test {
protected:
    FakeVault vault;

    // Restores only the agents and cards. The secret, answer, log and last context keep their
    // values when a test calls this again.
    void SetUp() override
    {
        vault.agentList = {{.id = "app:varn@mac", .name = "Varn",
                            .executablePath = VessraIdentity::defaultExecutablePath(), .enabled = true}};
        VessraCard card;
        card.id = "card-1";
        card.ownerTenantID = "tenant-9";
        vault.cards = {card};
    }
};

TEST_F(VessraVarnAccessTest, ResolvesKeyWithThreeVaultQuestions)
{
    // The card id is trimmed to "card-1". With no tenant or agent given, the tenant comes from the
    // card's owner and the agent from the agent list.
    EXPECT_EQ(VessraVarnAccess::resolveAPIKey(" card-1\n", std::nullopt, std::nullopt, vault), "store-key");
    EXPECT_EQ(vault.asked, (std::vector<std::string>{"agents", "credentials", "fetch"}));
    EXPECT_EQ(vault.lastContext, (VessraCredentialContext{"tenant-9", "card-1", "app:varn@mac"}));

    vault.asked.clear();
    vault.secret = "  key-with-line\n";
    // Both lookups are skipped because tenant and agent are given; " t " and " agent " reach the
    // vault trimmed, and the key loses its spaces and newline.
    EXPECT_EQ(VessraVarnAccess::resolveAPIKey("card-1", " t ", " agent ", vault), "key-with-line");
    EXPECT_EQ(vault.asked, std::vector<std::string>{"fetch"}) << "explicit tenant and agent";
    EXPECT_EQ(vault.lastContext, (VessraCredentialContext{"t", "card-1", "agent"}));

    vault.asked.clear();
    EXPECT_EQ(VessraVarnAccess::resolveAPIKey("unknown-card", std::nullopt, "  ", vault), "key-with-line");
    EXPECT_EQ(vault.asked, (std::vector<std::string>{"agents", "credentials", "fetch"})) << "a blank agent is none";
    EXPECT_EQ(vault.lastContext->tenantID, "") << "an unknown card has no tenant, and that is no error";
}

TEST_F(VessraVarnAccessTest, KeyRefusalsCarryFixedTexts)
{
    struct Case {
        std::string name;
        std::string card;
        // Runs after the fixture is restored, so each case breaks one thing in a working vault.
        std::function<void(FakeVault&)> arrange;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"blank card", " \t", [](FakeVault&) {}, noCard},
        {"no agent", "card-1", [](FakeVault& v) { v.agentList.clear(); }, notRegistered},
        {"disabled agent", "card-1", [](FakeVault& v) { v.agentList[0].enabled = false; }, notRegistered},
        {"fetch fails", "card-1", [](FakeVault& v) { v.secret.reset(); }, fetchFailed},
        {"empty secret", "card-1", [](FakeVault& v) { v.secret = " \n"; }, noSecret},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Undoes the previous case: "no agent" empties the list, and "disabled agent" then needs
        // an element at index 0.
        SetUp();
        vault.secret = "store-key";
        vault.asked.clear();
        testCase.arrange(vault);
        try {
            (void)VessraVarnAccess::resolveAPIKey(testCase.card, std::nullopt, std::nullopt, vault);
            // FAIL returns from the test, so the first case that yields a key skips the remaining
            // ones. An error of another type is not caught here and fails the test as well.
            FAIL() << "no error";
        } catch (const VarnVaultError& error) {
            EXPECT_EQ(error.message(), testCase.message);
        }
    }
    SetUp();
    // The secret is still blank from the last case and would also be refused, so it is the empty
    // log that proves the card was judged first.
    vault.asked.clear();
    EXPECT_THROW((void)VessraVarnAccess::resolveAPIKey("", std::nullopt, std::nullopt, vault), VarnVaultError);
    EXPECT_TRUE(vault.asked.empty()) << "a blank card asks the vault nothing";
}

TEST_F(VessraVarnAccessTest, CheckNeverThrows)
{
    using Result = VessraVarnAccess::CheckResult;
    struct Case {
        std::string name;
        // No value makes the fake throw, which must come back as a denied result.
        std::optional<VessraAccessCheck> answer;
        Result expected;
    };
    // An allowed answer drops its reason. A denial keeps its reason trimmed, "  no grant \n"
    // becoming "no grant", and a blank or absent one is replaced by the fixed advice.
    const std::vector<Case> cases = {
        {"allowed", VessraAccessCheck{.allowed = true, .reason = "ignored"}, Result{true, std::nullopt}},
        {"denied with reason", VessraAccessCheck{.allowed = false, .reason = "  no grant \n"}, Result{false, "no grant"}},
        {"denied blank", VessraAccessCheck{.allowed = false, .reason = "  "}, Result{false, grantNeeded}},
        {"denied without reason", VessraAccessCheck{.allowed = false}, Result{false, grantNeeded}},
        {"check fails", std::nullopt, Result{false, checkFailed}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        vault.answer = testCase.answer;
        EXPECT_EQ(VessraVarnAccess::check("card-1", std::nullopt, std::nullopt, vault), testCase.expected);
    }
    // The answer is still unset from the last case, so a check that reached the vault would give
    // checkFailed. The texts expected here and below show that it stopped earlier.
    EXPECT_EQ(VessraVarnAccess::check(" ", std::nullopt, std::nullopt, vault), (Result{false, noCard}));
    vault.agentList.clear();
    EXPECT_EQ(VessraVarnAccess::check("card-1", std::nullopt, std::nullopt, vault), (Result{false, notRegistered}));
}

}  // namespace
