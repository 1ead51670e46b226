/*
 * Checks how the service signs in and out with a token, an email login or a vault card, and which
 * secret then goes out as the Bearer key. The tests script the store's replies, call the service
 * and look at the kept token, credentials.env and the last catalogue request. A sign-in asks for
 * the catalogue first and stores its token or card only when that succeeds, so a failed attempt
 * leaves the earlier state. When both are stored, the token goes before the card.
 */
#include "ServiceFixture.h"

#include "DorvaleCore/DirectVarnAuth.h"
#include "DorvaleCore/SoftwareSyncError.h"
#include "DorvaleCore/VarnEndpoint.h"

#include "VarnCoreKit/APIError.h"
#include "VarnCoreKit/VarnVaultError.h"

#include "DeviceSignInKit/DeviceAccountError.h"

#include "PlatformKit/URLError.h"

#include <gtest/gtest.h>

using namespace DorvaleCore;
using DorvaleCoreTest::ServiceTest;
using TestSupport::ScriptedReply;

namespace {

constexpr const char* oneItem = R"({"product":{"id":1,"name":"One"}})";

// Runs the operation and returns a copy of the error, so its kind and text can be checked. An
// error of another type passes through, and no error at all ends in logic_error; either way the
// test fails.
template <class Error, class Operation>
Error thrownBy(Operation&& operation)
{
    try {
        operation();
    } catch (const Error& error) {
        return error;
    }
    throw std::logic_error("the operation did not throw the expected error");
}

using SignInTest = ServiceTest;

TEST_F(SignInTest, StateTableGivesStatusAndProductKey)
{
    serveCatalogue(oneItem);
    const std::string host = "127.0.0.1";
    struct Case {
        const char* name;
        std::optional<std::string> token;
        std::optional<std::pair<std::string, std::string>> card;  // id, stored base URL
        VarnAccountSessionState session;
        std::optional<std::string> plan;
        std::optional<std::string> key;  // absent: notSignedIn
    };
    // The token is trimmed, so " tok \n" is sent as "Bearer tok", and a blank one counts as none.
    // The card with the ftp address shows that status and product key are decided separately: the
    // status says signed out, yet the catalogue is still fetched with the card's secret.
    const std::vector<Case> cases{
        {"token and ready card", " tok \n", std::make_pair("card-1", server.baseURL()),
         VarnAccountSessionState::signedIn, "device-sso", "Bearer tok"},
        {"token only", "tok", std::nullopt, VarnAccountSessionState::signedIn, "device-sso", "Bearer tok"},
        {"ready card", std::nullopt, std::make_pair("card-1", server.baseURL()), VarnAccountSessionState::signedIn,
         "vault-card", "Bearer vault-secret"},
        {"card with unusable base URL", std::nullopt, std::make_pair("card-1", "ftp://x"),
         VarnAccountSessionState::signedOut, std::nullopt, "Bearer vault-secret"},
        {"blank token, no card", "  ", std::nullopt, VarnAccountSessionState::signedOut, std::nullopt, std::nullopt},
        {"nothing", std::nullopt, std::nullopt, VarnAccountSessionState::signedOut, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the token of the previous case; saving empty strings below does the same for the
        // card.
        forgetToken();
        if (c.token) {
            keepToken(*c.token);
        }
        credentials.save(c.card ? c.card->first : "", c.card ? c.card->second : "");

        // Only the difference in requests matters, as earlier cases have already fetched the
        // catalogue.
        const std::size_t before = server.requests().size();
        const VarnAccountStatus status = service.accountStatus();
        EXPECT_EQ(server.requests().size(), before) << "the status sends no request";
        EXPECT_EQ(status.session, c.session);
        EXPECT_EQ(status.planLabel, c.plan);
        EXPECT_EQ(status.signInURL, server.baseURL());
        // The label is the host alone, without scheme or port, and is given only when signed in.
        EXPECT_EQ(status.accountLabel,
                  c.session == VarnAccountSessionState::signedIn ? std::optional<std::string>(host) : std::nullopt);

        if (c.key) {
            EXPECT_EQ(service.softwareProducts().size(), 1u);
            EXPECT_EQ(catalogueKeys().back(), *c.key);
        } else {
            EXPECT_EQ(thrownBy<SoftwareSyncError>([&] { (void)service.softwareProducts(); }).kind(),
                      SoftwareSyncError::Kind::notSignedIn);
        }
    }
}

TEST_F(SignInTest, UnusableOverrideFallsBackToProduction)
{
    // A wrong scheme, a text without a host and a blank value are each treated as if no override
    // were set.
    for (const char* value : {"ftp://store.example", "no-host", "   "}) {
        SCOPED_TRACE(value);
        home.setEnv("VARN_BASE_URL", value);
        keepToken("tok");
        const VarnAccountStatus status = service.accountStatus();
        EXPECT_EQ(status.signInURL, std::string(VarnEndpoint::production()));
        EXPECT_EQ(status.accountLabel, std::string(VarnEndpoint::productionHost()));
        // Leaves the keychain empty for the next value, which adds the token again.
        forgetToken();
    }
}

TEST_F(SignInTest, PlainHttpToAnotherMachineIsRefusedBeforeAnySecretIsSent)
{
    // The loopback address is accepted over plain http in the other tests; another host is not.
    // The status only reports the address, so it does not fail.
    home.setEnv("VARN_BASE_URL", "http://store.example");
    EXPECT_EQ(service.accountStatus().signInURL, "http://store.example") << "still the override";
    const auto requiresHttps = [](const PlatformKit::URLError& error) {
        return error.code() == PlatformKit::URLError::appTransportSecurityRequiresSecureConnection;
    };

    // The card is complete, so the refusal comes from the address. It must come before the vault
    // is asked, which the empty vaultAsked shows.
    credentials.save("card-1", "http://store.example");
    EXPECT_TRUE(requiresHttps(thrownBy<PlatformKit::URLError>([&] { (void)service.softwareProducts(); })));
    EXPECT_TRUE(vaultAsked.empty()) << "the card's secret was never fetched";

    EXPECT_TRUE(requiresHttps(thrownBy<PlatformKit::URLError>([&] { (void)service.signInWithAccountToken("tok"); })));
    EXPECT_EQ(keptToken(), std::nullopt);

    // The login is refused both when called directly and through the service, so the check does
    // not depend on the service's own path.
    EXPECT_TRUE(requiresHttps(
        thrownBy<PlatformKit::URLError>([&] { (void)DirectVarnAuth::login("a@b.c", "secret", session); })));
    EXPECT_TRUE(requiresHttps(thrownBy<PlatformKit::URLError>([&] { (void)service.signInWithEmail("a@b.c", "pw"); })));
    EXPECT_EQ(keptToken(), std::nullopt);
}

TEST_F(SignInTest, VaultCardIsKeptOnlyAfterTheCatalogueSucceeds)
{
    credentials.save("old-card", server.baseURL());
    const std::optional<std::string> before = credentialsFile();

    // The vault does hand out a secret for the new card, but the store refuses it, so the old card
    // must stay in the file.
    server.reply("GET", "/api/library", ScriptedReply{.status = 401, .body = "{}"});
    EXPECT_THROW((void)service.signInWithVaultCard("new-card"), VarnCoreKit::APIError);
    EXPECT_EQ(credentialsFile(), before);
    EXPECT_EQ(vaultAsked, std::vector<std::string>{"new-card"});

    // Now the vault itself refuses, before there is a secret to try; the file stays the same
    // again.
    vaultSecret.reset();
    EXPECT_THROW((void)service.signInWithVaultCard("new-card"), VarnCoreKit::VarnVaultError);
    EXPECT_EQ(credentialsFile(), before);

    const std::size_t requests = server.requests().size();
    // A blank card id is refused without a request. The error has the kind invalidBaseURL and
    // carries the base URL as its text.
    const SoftwareSyncError blank = thrownBy<SoftwareSyncError>([&] { (void)service.signInWithVaultCard(" \n"); });
    EXPECT_EQ(blank.kind(), SoftwareSyncError::Kind::invalidBaseURL);
    EXPECT_EQ(blank.text(), server.baseURL());
    EXPECT_EQ(server.requests().size(), requests);
    EXPECT_EQ(credentialsFile(), before);
    EXPECT_EQ(keptToken(), std::nullopt);

    vaultSecret = "vault-secret";
    serveCatalogue(oneItem);
    // The id is trimmed before it is stored, and the base URL in use is written beside it.
    EXPECT_EQ(service.signInWithVaultCard("  new-card\n").size(), 1u);
    EXPECT_EQ(credentialsFile(), "VARN_VAULT_CREDENTIAL_ID=new-card\nVARN_BASE_URL=" + server.baseURL() + "\n");
    EXPECT_EQ(catalogueKeys().back(), "Bearer vault-secret");
    EXPECT_EQ(service.accountStatus().planLabel, "vault-card");
    EXPECT_EQ(keptToken(), std::nullopt) << "the vault sign-in never touches the token";
}

TEST_F(SignInTest, VaultSignInLeavesAStoredTokenInCharge)
{
    keepToken("tok");
    serveCatalogue(oneItem);
    (void)service.signInWithVaultCard("card-2");
    // The sign-in itself must test the card, so its request carries the vault secret even though a
    // token is stored. The ordinary request further down goes back to "Bearer tok".
    EXPECT_EQ(catalogueKeys().back(), "Bearer vault-secret");
    EXPECT_EQ(service.accountStatus().planLabel, "device-sso");
    (void)service.softwareProducts();
    EXPECT_EQ(catalogueKeys().back(), "Bearer tok");
}

TEST_F(SignInTest, PastedTokenIsKeptOnlyOnceTheStoreAcceptedIt)
{
    keepToken("earlier");
    // Accepts a single token, so each result below depends on what the service really sent.
    server.handle("GET", "/api/library", [](const TestSupport::RecordedRequest& request) {
        return request.headers.at("authorization") == "Bearer good"
                   ? ScriptedReply{.body = R"({"items":[{"product":{"id":1,"name":"One"}}]})"}
                   : ScriptedReply{.status = 401, .body = R"({"message":"bad token"})"};
    });

    EXPECT_THROW((void)service.signInWithAccountToken("refused"), VarnCoreKit::APIError);
    EXPECT_EQ(keptToken(), "earlier") << "a refused token never replaces the kept one";

    // The same refusal with an empty keychain: nothing may be left behind that would make the
    // status signed in.
    forgetToken();
    EXPECT_THROW((void)service.signInWithAccountToken("refused"), VarnCoreKit::APIError);
    EXPECT_EQ(keptToken(), std::nullopt);
    EXPECT_EQ(service.accountStatus().session, VarnAccountSessionState::signedOut);

    // A blank token is reported as notSignedIn and not as a store error.
    EXPECT_EQ(thrownBy<SoftwareSyncError>([&] { (void)service.signInWithAccountToken(" \n\t"); }).kind(),
              SoftwareSyncError::Kind::notSignedIn);
    EXPECT_EQ(keptToken(), std::nullopt);

    EXPECT_EQ(service.signInWithAccountToken("  good\n").size(), 1u);
    EXPECT_EQ(keptToken(), "good");
    EXPECT_EQ(service.accountStatus().planLabel, "device-sso");
}

TEST_F(SignInTest, KeychainWriteFailureEndsTheSignIn)
{
    serveCatalogue(oneItem);
    // Adding and updating both fail, so the write cannot succeed by either way.
    keychain.setAddsFail(true);
    keychain.setUpdatesFail(true);
    // The store accepts the token here, but a token that cannot be kept still ends the sign-in
    // with an error, and the status stays signed out.
    const auto error =
        thrownBy<DeviceSignInKit::DeviceAccountError>([&] { (void)service.signInWithAccountToken("tok"); });
    EXPECT_EQ(error.kind(), DeviceSignInKit::DeviceAccountError::Kind::storageFailed);
    EXPECT_EQ(service.accountStatus().session, VarnAccountSessionState::signedOut);
    EXPECT_THROW(service.persistDeviceToken("tok"), DeviceSignInKit::DeviceAccountError);
}

TEST_F(SignInTest, EmailSignInKeepsTheTokenAfterTheCatalogue)
{
    server.reply("POST", "/api/cli/login", ScriptedReply{.body = R"({"account_token":"mailed"})"});
    // Refuses only "Bearer mailed" and accepts anything else, so the error below proves that the
    // catalogue was asked with the token from the login reply.
    server.handle("GET", "/api/library", [](const TestSupport::RecordedRequest& request) {
        return request.headers.at("authorization") == "Bearer mailed"
                   ? ScriptedReply{.status = 401, .body = "{}"}
                   : ScriptedReply{.body = R"({"items":[]})"};
    });
    EXPECT_THROW((void)service.signInWithEmail("a@b.c", "pw"), VarnCoreKit::APIError);
    EXPECT_EQ(keptToken(), std::nullopt);

    serveCatalogue(oneItem);
    EXPECT_EQ(service.signInWithEmail("a@b.c", "pw").size(), 1u);
    EXPECT_EQ(keptToken(), "mailed");
}

TEST_F(SignInTest, SignOutForgetsBothAndReportsATokenThatStays)
{
    keepToken("tok");
    credentials.save("card-1", server.baseURL());
    service.signOut();
    EXPECT_EQ(keptToken(), std::nullopt);
    // Only the card id is emptied; the base URL stays in the file.
    EXPECT_EQ(credentialsFile(), "VARN_VAULT_CREDENTIAL_ID=\nVARN_BASE_URL=" + server.baseURL() + "\n");
    EXPECT_EQ(service.accountStatus().session, VarnAccountSessionState::signedOut);

    service.signOut();  // nothing stored: still a success
    keychain.setRemovesFail(true);
    // A refused removal counts as a failure only if a token is still there afterwards.
    service.signOut();  // the keychain refuses, but holds nothing: a success

    keepToken("tok");
    // Removing the file first makes its return proof that signOut() wrote it, although the
    // keychain then refused.
    std::filesystem::remove(VarnCoreKit::AppPaths::credentialsFile());
    const auto error = thrownBy<DeviceSignInKit::DeviceAccountError>([&] { service.signOut(); });
    EXPECT_EQ(error.kind(), DeviceSignInKit::DeviceAccountError::Kind::storageFailed);
    EXPECT_TRUE(credentialsFile()) << "credentials.env is written before the failure is reported";
    // The token could not be removed, so the account still counts as signed in.
    EXPECT_EQ(service.accountStatus().planLabel, "device-sso");
    // Passing nullopt asks for the removal of the token, which fails in the same way.
    EXPECT_THROW(service.persistDeviceToken(std::nullopt), DeviceSignInKit::DeviceAccountError);
}

TEST_F(SignInTest, CredentialHelpers)
{
    EXPECT_FALSE(service.hasStoredCredentials());
    // The id is trimmed, and the base URL is filled in from the current override.
    service.saveCredentials("  card-3 \n");
    EXPECT_EQ(service.loadedCredentials(),
              (VarnCoreKit::Credentials{.vaultCredentialID = "card-3", .baseURL = server.baseURL()}));
    EXPECT_TRUE(service.hasStoredCredentials());
}

}  // namespace
