// The account commands after a device-token sign-in, in process: the device token lives
// only in the keychain, which the built tool reaches through the Secret Service, so here
// the tool's services run over a keychain in memory against the loopback store. Each
// command gets fresh services, as each run of the tool does.

#include "DorvaleCLI/Dispatcher.h"

#include "DeviceSignInKit/DeviceAccountManager.h"

#include "KeychainKit/MemoryKeychainBackend.h"

#include "LoopbackServer.h"
#include "TempHome.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

using namespace DorvaleCLI;

namespace {

struct Outcome {
    std::int32_t status = -1;
    std::string out;
};

class DeviceTokenAccountTest : public ::testing::Test {
protected:
    DeviceTokenAccountTest()
    {
        home.setEnv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home.file("no-session-bus"));
        home.setEnv("LANG", "en_US.UTF-8");
        home.setEnv("VARN_BASE_URL", server.baseURL());
        server.reply("GET", "/api/library", TestSupport::ScriptedReply{.body = R"({"items":[]})"});
    }

    Outcome run(const std::vector<std::string>& arguments)
    {
        CLIServices services(keychain);
        std::ostringstream captured;
        std::streambuf* const saved = std::cout.rdbuf(captured.rdbuf());
        Outcome outcome;
        outcome.status = Dispatcher::run(arguments, services);
        std::cout.rdbuf(saved);
        outcome.out = captured.str();
        return outcome;
    }

    [[nodiscard]] std::optional<std::string> storedToken()
    {
        return DeviceSignInKit::DeviceAccountManager::storedAccountToken(keychain);
    }

    TestSupport::TempHome home;
    TestSupport::LoopbackServer server;
    KeychainKit::MemoryKeychainBackend keychain;
};

}  // namespace

TEST_F(DeviceTokenAccountTest, SignedInTextNamesTheDeviceTokenUntilSignOut)
{
    {
        CLIServices services(keychain);
        (void)services.software().signInWithAccountToken("device-token");
    }
    ASSERT_EQ(storedToken(), "device-token");
    ASSERT_EQ(server.requests("/api/library").size(), 1u);
    EXPECT_EQ(server.requests("/api/library")[0].headers.at("authorization"), "Bearer device-token");

    const std::string signedOut = "account: signed-out\n"
                                  "  sign-in: dorvale account sign-in --card <vault-credential-id>\n"
                                  "  web: " + server.baseURL() + "\n";
    struct Case {
        std::vector<std::string> arguments;
        std::string out;
    };
    const std::vector<Case> cases = {
        {{"account"},
         "account: signed-in  host=127.0.0.1\n"
         "  plan: device-sso\n"
         "  credential: device-sso / session OK\n"
         "  re-auth: dorvale account sign-in --card <vault-credential-id>\n"},
        {{"account", "--json", "status"},
         "{\n  \"accountLabel\" : \"127.0.0.1\",\n  \"planLabel\" : \"device-sso\",\n  \"session\" : \"signedIn\",\n"
         "  \"signInURL\" : \"http:\\/\\/127.0.0.1:" + std::to_string(server.port()) + "\"\n}\n"},
        {{"account", "sign-out"}, "ok signed-out\n"},
        {{"account"}, signedOut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const Outcome outcome = run(c.arguments);
        EXPECT_EQ(outcome.out, c.out);
        EXPECT_EQ(outcome.status, 0);
    }
    EXPECT_EQ(storedToken(), std::nullopt) << "signing out removes the device token";
    EXPECT_EQ(server.requests("/api/library").size(), 1u) << "the account commands ask the store nothing";
}
