/*
 * Tests the logic the access client builds on top of its raw operations: the card gate, the search
 * for a registered agent, the choice of identity and tenant, and the handling of card lists. Each
 * test fills a fake vault, calls one helper, then checks both the result and which operations the
 * helper used. One test also starts this same program again through a symbolic link, because the
 * first argument of a process can only be observed from inside it.
 */
#include "VessraClientKit/VessraAccessClient.h"

#include "FakeVessraAccessClient.h"

#include "VessraClientKit/VessraClientError.h"
#include "VessraClientKit/VessraIdentity.h"
#include "VessraClientKit/VessraPathMatch.h"

#include "CommandKit/CommandKitSync.h"

#include "PlatformKit/Environment.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>

using namespace VessraClientKit;
using VessraTesting::FakeVessraAccessClient;

namespace {

// The caller's own refusal text, which the gate uses when the vault gives no usable reason.
const std::string deniedFallback = "이 카드는 허용되지 않았습니다.";

// Builds a refusal whose reason may be absent, so the verdict table can tell a missing reason from
// a blank one.
VessraAccessCheck denial(std::optional<std::string> reason)
{
    return VessraAccessCheck{.allowed = false, .level = "none", .reason = std::move(reason)};
}

bool contains(const std::vector<std::string>& list, const std::string& value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

TEST(VessraAccessClientTest, GateWithoutPinAsksNothing)
{
    // A pin made only of spaces and line breaks counts as no pin at all.
    for (const char* pin : {"", "  \n"}) {
        SCOPED_TRACE(pin);
        FakeVessraAccessClient vault;
        const VessraCardGate verdict = vault.gate(std::string_view(pin), "agent:fallback", "tenant:fallback", deniedFallback);
        EXPECT_EQ(verdict, (VessraCardGate{.allowed = false, .reason = std::string(VessraCardGate::emptyPinReason)}));
        // An empty pin has to be refused before any lookup: neither the agent list nor a check may
        // be requested.
        EXPECT_EQ(vault.agentCalls, 0);
        EXPECT_TRUE(vault.checkedContexts.empty());
    }
}

TEST(VessraAccessClientTest, GateVerdicts)
{
    struct Case {
        const char* name;
        bool failCheck;
        std::optional<VessraAccessCheck> answer;
        VessraCardGate expected;
    };
    // An allowed verdict drops the vault's reason, and a denial trims it, so "  grant 없음 \n"
    // becomes "grant 없음". A null or blank reason gives way to the fallback text. A check that
    // throws becomes a refusal with its own reason instead of reaching the caller.
    const Case cases[] = {
        {"allowed", false, VessraAccessCheck{.allowed = true, .reason = "ignored"}, {.allowed = true}},
        {"denied with reason", false, denial("  grant 없음 \n"), {.allowed = false, .reason = "grant 없음"}},
        {"denied without reason", false, denial(std::nullopt), {.allowed = false, .reason = deniedFallback}},
        {"denied with blank reason", false, denial(" "), {.allowed = false, .reason = deniedFallback}},
        {"check failed", true, std::nullopt,
         {.allowed = false, .reason = std::string(VessraCardGate::checkFailedReason)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeVessraAccessClient vault;
        vault.failCheck = c.failCheck;
        if (c.answer) {
            // Capturing the case by reference is sound because the vault lives no longer than this
            // pass of the loop.
            vault.checkAnswer = [&](const VessraCredentialContext&) { return *c.answer; };
        }
        EXPECT_EQ(vault.gate(" card-1 ", "agent:fallback", "tenant:fallback", deniedFallback, "agent:me"), c.expected);
    }
}

TEST(VessraAccessClientTest, GateChoosesAgentAndTenant)
{
    // The spaces around both ids are deliberate: the context sent to the vault must hold the
    // trimmed forms.
    const VessraCard owned{.id = " card-1 ", .ownerTenantID = " tenant:owner "};

    FakeVessraAccessClient explicitAgent;
    (void)explicitAgent.gate(owned, "agent:fallback", deniedFallback, " agent:me ", "  ", "tenant:fallback");
    EXPECT_EQ(explicitAgent.agentCalls, 0);  // an explicit agent needs no agent list
    ASSERT_EQ(explicitAgent.checkedContexts.size(), 1u);
    // The blank tenant argument counts as not given, so the card's owner is used ahead of
    // "tenant:fallback".
    EXPECT_EQ(explicitAgent.checkedContexts[0],
              (VessraCredentialContext{.tenantID = "tenant:owner", .credentialID = "card-1", .agentID = "agent:me"}));

    // No agent given and none registered for this program: the fallback; no card: the fallback tenant.
    FakeVessraAccessClient fallbacks;
    (void)fallbacks.gate(std::string_view("card-2"), "agent:fallback", "tenant:fallback", deniedFallback, " ", " ");
    // A blank agent argument causes exactly one look at the agent list, which is empty here, so
    // the fallback agent is used.
    EXPECT_EQ(fallbacks.agentCalls, 1);
    ASSERT_EQ(fallbacks.checkedContexts.size(), 1u);
    EXPECT_EQ(fallbacks.checkedContexts[0],
              (VessraCredentialContext{.tenantID = "tenant:fallback", .credentialID = "card-2", .agentID = "agent:fallback"}));
    EXPECT_EQ(fallbacks.credentialCalls, 0);  // the gate never asks the vault for the owner tenant
}

TEST(VessraAccessClientTest, GateFindsThisProgramsRegisteredAgent)
{
    FakeVessraAccessClient vault;
    // The registered path is that of the running test program, so the gate must prefer this
    // agent's id to "agent:fallback".
    vault.agentList = {{.id = "app:dorvale@this", .executablePath = PlatformKit::currentExecutablePath()}};
    (void)vault.gate(std::string_view("card"), "agent:fallback", "tenant:t", deniedFallback);
    ASSERT_EQ(vault.checkedContexts.size(), 1u);
    EXPECT_EQ(vault.checkedContexts[0].agentID, "app:dorvale@this");
}

TEST(VessraAccessClientTest, AgentBySlugSkipsDisabledAgents)
{
    FakeVessraAccessClient vault;
    // The order matters. The first id has a longer slug that merely begins with "dorvale", the
    // second matches but is disabled, and the last two both match, so the earlier of them must
    // win.
    vault.agentList = {
        {.id = "app:dorvalex@mac"},
        {.id = "app:dorvale@old", .enabled = false},
        {.id = "app:dorvale@mac"},
        {.id = "app:dorvale@other"},
    };
    EXPECT_EQ(vault.registeredAgentIDForAppSlug("dorvale"), "app:dorvale@mac");
    EXPECT_EQ(vault.registeredAgentIDForAppSlug("missing"), std::nullopt);

    vault.failAgents = true;
    // A vault failure reads as "no agent found" here; the exception does not reach the caller.
    EXPECT_EQ(vault.registeredAgentIDForAppSlug("dorvale"), std::nullopt);

    VessraTesting::ListlessVessraClient listless;
    // With the inherited agents(), both lookups must find nothing instead of failing.
    EXPECT_EQ(listless.registeredAgentIDForAppSlug("dorvale"), std::nullopt);
    EXPECT_EQ(listless.registeredAgentIDForExecutablePath("/bin/sh"), std::nullopt);
}

TEST(VessraAccessClientTest, AgentByExecutablePathMatchesBundleLinkAndDotSegments)
{
    TestSupport::TempHome home;
    const std::string bundle = home.file("Apps/Dorvale.app");
    const std::string executable = bundle + "/Contents/MacOS/Dorvale";
    TestSupport::writeTestFile(executable, "#!/bin/sh\n", 0755);
    const std::string link = home.file("bin/dorvale");
    // Creating a link does not create its parent folder, so that has to exist first.
    std::filesystem::create_directories(home.file("bin"));
    std::filesystem::create_symlink(executable, link);

    // From the link alone, the candidates must include the link itself, the file it points to and
    // the app bundle around that file. An agent may be registered under any of these.
    const std::vector<std::string> candidates = VessraPathMatch::candidates(link);
    EXPECT_TRUE(contains(candidates, link));
    EXPECT_TRUE(contains(candidates, executable));
    EXPECT_TRUE(contains(candidates, bundle));

    struct Case {
        const char* name;
        std::string registered;
    };
    // The folder x is not created here, so simply opening the second path would fail. The
    // comparison has to reduce "./" and "x/.." itself to arrive at the executable.
    const Case cases[] = {
        {"bundle path", bundle},
        {"executable with dot segments", home.file("Apps/./x/../Dorvale.app/Contents/MacOS/Dorvale")},
        {"the link itself", link},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeVessraAccessClient vault;
        // The disabled agent has the same path and comes first, so a search that stopped at the
        // first path match would return the wrong id.
        vault.agentList = {
            {.id = "app:disabled@mac", .executablePath = c.registered, .enabled = false},
            {.id = "app:dorvale@mac", .executablePath = c.registered},
        };
        EXPECT_EQ(vault.registeredAgentIDForExecutablePath(link), "app:dorvale@mac");
    }

    FakeVessraAccessClient elsewhere;
    // Another bundle in the same Apps folder must not match; sharing a parent folder is not
    // enough.
    elsewhere.agentList = {{.id = "app:other@mac", .executablePath = home.file("Apps/Other.app")}};
    EXPECT_EQ(elsewhere.registeredAgentIDForExecutablePath(executable), std::nullopt);
}

TEST(VessraAccessClientTest, RelativeFirstArgumentUsesTheRealExecutable)
{
    EXPECT_EQ(VessraIdentity::defaultExecutablePath(std::string("/opt/x/dorvale")), "/opt/x/dorvale");
    // A bare name, a relative path and a missing argument cannot be relied on to locate the
    // program, so all three give the path reported by the platform.
    for (const std::optional<std::string>& argument :
         {std::optional<std::string>("dorvale"), std::optional<std::string>("./bin/dorvale"),
          std::optional<std::string>()}) {
        EXPECT_EQ(VessraIdentity::defaultExecutablePath(argument), PlatformKit::currentExecutablePath());
    }
}

TEST(VessraAccessClientTest, ProcessUsesItsAbsoluteFirstArgumentAsStarted)
{
    // In a child run of this program (see below) the test only reports what it sees.
    static constexpr const char* reportVariable = "DORVALE_TEST_REPORT_DEFAULT_EXECUTABLE";
    // The child has to return here. Otherwise it would go on to start a child of its own, and so
    // on without end.
    if (PlatformKit::environmentValue(reportVariable)) {
        std::cout << "path=" << VessraIdentity::defaultExecutablePath() << std::endl;
        return;
    }
    // Started through a link, the first argument is the link's path, not the real one:
    // an agent registered with the path the user runs must be found.
    TestSupport::TempHome home;
    const std::string link = home.file("linked-tests");
    std::filesystem::create_symlink(PlatformKit::currentExecutablePath(), link);
    // The variable must be set before the child starts, since it is what tells the child to report
    // and stop.
    home.setEnv(reportVariable, "1");
    const ::testing::TestInfo& self = *::testing::UnitTest::GetInstance()->current_test_info();
    // The filter is built from this test's own suite and name, so the child runs this one test and
    // the name stays right after a rename.
    const CommandKit::CommandResult result = CommandKit::CommandKitSync::run(
        link, {std::string("--gtest_filter=") + self.test_suite_name() + "." + self.name()}, 60);
    ASSERT_EQ(result.exitCode, 0) << result.stdout << result.stderr;
    // The line break after the link's path makes the match cover the whole path, so a longer path
    // that only begins with it does not pass.
    EXPECT_NE(result.stdout.find("path=" + link + "\n"), std::string::npos) << result.stdout;
}

TEST(VessraAccessClientTest, OwnerTenantNeedsTheExactId)
{
    FakeVessraAccessClient vault;
    vault.cardList = {{.id = "card-1", .ownerTenantID = "tenant:a"}, {.id = "card-2"}};
    EXPECT_EQ(vault.ownerTenantID("card-1"), "tenant:a");
    // Unlike the gate, this lookup does not trim its argument, so the padded id finds nothing.
    EXPECT_EQ(vault.ownerTenantID(" card-1 "), std::nullopt);
    // The card exists but has no owner, which gives the same empty answer as an unknown card.
    EXPECT_EQ(vault.ownerTenantID("card-2"), std::nullopt);
    vault.failCredentials = true;
    // A failed listing also ends as an empty answer, so callers cannot tell it from a card without
    // an owner.
    EXPECT_EQ(vault.ownerTenantID("card-1"), std::nullopt);
}

TEST(VessraAccessClientTest, IdentityResolution)
{
    FakeVessraAccessClient vault;
    vault.cardList = {{.id = "card-1", .ownerTenantID = "tenant:owner"}};
    vault.agentList = {{.id = "app:me@mac", .executablePath = "/opt/me/bin/me"}};

    // An explicit agent is trimmed and wins over the one registered for the path; a blank one
    // falls through to the registered agent.
    EXPECT_EQ(VessraIdentity::resolve(" agent:x ", "fb", vault, "/opt/me/bin/me"), "agent:x");
    EXPECT_EQ(VessraIdentity::resolve(" ", "fb", vault, "/opt/me/bin/me"), "app:me@mac");
    // The fallback comes back exactly as given: " fb " keeps its spaces, although an explicit
    // value would lose them.
    EXPECT_EQ(VessraIdentity::resolve(std::nullopt, " fb ", vault, "/elsewhere"), " fb ");

    EXPECT_EQ(VessraIdentity::resolveTenant(" tenant:x ", "card-1", "fb", vault), "tenant:x");
    // A blank tenant sends the search to the card list, where card-1 names its owner. The unlisted
    // card-9 below ends at the untouched fallback.
    EXPECT_EQ(VessraIdentity::resolveTenant("", "card-1", "fb", vault), "tenant:owner");
    EXPECT_EQ(VessraIdentity::resolveTenant(std::nullopt, "card-9", " fb ", vault), " fb ");
}

TEST(VessraAccessClientTest, CardFormsAndSelectableCredentials)
{
    FakeVessraAccessClient vault;
    vault.cardList = {{.id = "b"}, {.id = "old", .managementState = "dump"}, {.id = "a"}};
    // The pin is matched after trimming, so " old " keeps the card "old" in the list even though
    // its state is "dump".
    const std::vector<VessraCard> kept = vault.selectableCredentials(VessraCard::Pin(" old "));
    ASSERT_EQ(kept.size(), 3u);
    // Index 1 shows that the pinned card keeps its place from the vault's list and is not appended
    // at the end.
    EXPECT_EQ(kept[1].id, "old");

    const VessraCard owned{.id = "card", .ownerTenantID = "tenant:owner"};
    (void)vault.fetch(owned, "agent", std::nullopt, "tenant:fallback");
    ASSERT_EQ(vault.fetchedContexts.size(), 1u);
    // The card's own owner tenant wins over the fallback passed to fetch().
    EXPECT_EQ(vault.fetchedContexts[0].tenantID, "tenant:owner");

    // withSecret hands the fetched secret to the callback and returns the callback's result, here
    // the length of "s3cret".
    EXPECT_EQ(vault.withSecret(VessraCredentialContext{.credentialID = "card"},
                               [](const VessraSecret& secret) { return secret.value.size(); }),
              6u);

    vault.failCredentials = true;
    // Listing lets the vault's error through, whereas ownerTenantID turns the same failure into an
    // empty answer.
    EXPECT_THROW((void)vault.selectableCredentials(VessraCard::Pin()), VessraClientError);
}

TEST(VessraAccessClientTest, ErrorDescriptions)
{
    EXPECT_STREQ(VessraClientError::commandFailed(77, "권한 거부").what(), "Vessra CLI 실패(77): 권한 거부");
    EXPECT_STREQ(VessraClientError::invalidResponse("x").what(), "Vessra 응답을 읽을 수 없습니다: x");
    EXPECT_EQ(VessraClientError::commandFailed(1, "a"), VessraClientError::commandFailed(1, "a"));
    // A different exit code alone makes two errors unequal, even when their messages agree.
    EXPECT_FALSE(VessraClientError::commandFailed(1, "a") == VessraClientError::commandFailed(2, "a"));
}
