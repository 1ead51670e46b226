/*
 * Tests the client that reaches the vault by running the vessra command-line helper: the arguments
 * and time limits it sends, how it reads output and exit codes, and how it finds the helper. Most
 * tests store a canned answer on disk, let a real child process replay it, then compare the
 * decoded value or the exact error, and in some cases the logged arguments. The lookup tests build
 * small trees of executables and links in a temporary home instead. Canned answers must be written
 * before the operation that reads them.
 */
#include "VessraClientKit/VessraCLIClient.h"

#include "VessraClientKit/VessraClientError.h"
#include "VessraClientKit/VessraDecodingError.h"

#include "CommandKit/ProcessCommandRunner.h"

#include "PlatformKit/Environment.h"
#include "PlatformKit/FileSystem.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

using namespace VessraClientKit;

namespace {

/// Runs the real child program and remembers what it was asked to run.
class RecordingRunner final : public CommandKit::CommandRunning {
public:
    // Holds copies of one run's arguments and time limit, so they can be compared after the run is
    // over.
    struct Call {
        std::string executable;
        std::vector<std::string> arguments;
        std::optional<double> timeout;
    };

    using CommandRunning::run;

    // The call is recorded before it is passed on, so a run that fails to start is still counted.
    // Time limits are visible only here, because the helper's log holds nothing but arguments.
    CommandKit::CommandResult run(const std::string& executable, const std::vector<std::string>& arguments,
                                  std::optional<double> timeout, std::stop_token stop) override
    {
        calls.push_back({executable, arguments, timeout});
        return m_runner.run(executable, arguments, timeout, stop);
    }

    std::vector<Call> calls;

private:
    CommandKit::ProcessCommandRunner m_runner;
};

// The ending expected on decoding errors. Empty output and plain text that is not JSON are
// reported without it.
const std::string hints =
    " — 설치된 vessra 와 이 앱의 모델이 어긋납니다. 대개 앱 설치본이 낡은 경우입니다: ordwin install <앱> 으로 재설치하세요.";

// The ids contain spaces and a semicolon on purpose: if a shell ever split or interpreted them,
// the logged arguments would no longer match.
const VessraCredentialContext context{.tenantID = "tenant:one two", .credentialID = "card;rm -rf", .agentID = "app:x@mac"};

/// The fake helper, reached through VESSRA_CLI_PATH, replaying canned output per sub-command.
class VessraCLIClientTest : public ::testing::Test {
protected:
    // These two variables tell the fake helper where its answers lie and where to log its
    // arguments, so they must be set before an operation starts it.
    VessraCLIClientTest()
    {
        m_home.setEnv("FAKE_TOOL_SCRIPT", m_home.file("script"));
        m_home.setEnv("FAKE_TOOL_LOG", m_home.file("log"));
        std::filesystem::create_directories(m_home.file("script"));
    }

    /// Canned answer for the sub-command whose words (joined by "_") are `stem`.
    void answer(const std::string& stem, const std::string& out, int code = 0, const std::string& err = "")
    {
        TestSupport::writeTestFile(m_home.file("script/" + stem + ".out"), out);
        TestSupport::writeTestFile(m_home.file("script/" + stem + ".err"), err);
        TestSupport::writeTestFile(m_home.file("script/" + stem + ".code"), std::to_string(code));
    }

    /// The argument lists the helper received, one per run.
    std::vector<std::vector<std::string>> loggedRuns() const
    {
        std::vector<std::vector<std::string>> runs;
        std::ifstream log(m_home.file("log"));
        for (std::string line; std::getline(log, line);) {
            std::vector<std::string> arguments;
            std::size_t start = 0;
            while (true) {
                const std::size_t separator = line.find('\x1f', start);
                arguments.push_back(line.substr(start, separator - start));
                if (separator == std::string::npos) {
                    break;
                }
                start = separator + 1;
            }
            runs.push_back(arguments);
        }
        return runs;
    }

    /// Expects the operation to throw this exact client error.
    template <typename Operation>
    void expectError(Operation operation, const VessraClientError& expected)
    {
        try {
            operation();
            ADD_FAILURE() << "no error; expected " << expected.what();
        } catch (const VessraClientError& error) {
            EXPECT_EQ(error.kind(), expected.kind());
            EXPECT_EQ(error.exitCode(), expected.exitCode());
            EXPECT_EQ(error.message(), expected.message());
        }
    }

    TestSupport::TempHome m_home;
    // Declared before the client because members are built in order of declaration and the
    // client's initialiser uses the runner.
    RecordingRunner m_runner;
    // No explicit path is given and PATH is empty, so the client has to find the fake tool through
    // VESSRA_CLI_PATH.
    VessraCLIClient m_client{std::nullopt, m_runner, {{"VESSRA_CLI_PATH", FAKE_TOOL_PATH}, {"PATH", ""}}};
};

}  // namespace

TEST_F(VessraCLIClientTest, EachOperationRunsItsArgumentsWithItsTimeOut)
{
    // The stems for tenants and agents include the --json word, while those for credentials stop
    // after two words; a stem must match the name the helper looks for.
    answer("tenant_list_--json", "[]");
    answer("agent_list_--json", "[]");
    answer("credential_list", "[]");
    answer("credential_check",
           R"({"credentialID":"c","credentialName":"n","agentID":"a","tenantID":"t","allowed":true})");
    answer("credential_fetch", R"({"credentialID":"c","credentialName":"n","value":"v"})");
    answer("credential_use", "used");

    (void)m_client.tenants();
    (void)m_client.agents();
    (void)m_client.credentials();
    (void)m_client.check(context);
    (void)m_client.fetch(context);
    (void)m_client.use(context, {"curl", "-H", "x y"}, std::nullopt);
    (void)m_client.use(context, {"env"}, 2.5);

    // The part shared by check, fetch and use: the card id, then the agent, then the tenant.
    const std::vector<std::string> C{"card;rm -rf", "--agent", "app:x@mac", "--tenant", "tenant:one two"};
    // Takes the head by value and extends that copy, so the shared part lands between the
    // sub-command and its tail. For check this gives: credential, check, the card id, --agent, its
    // id, --tenant, its id, --json.
    auto with = [&](std::vector<std::string> head, std::vector<std::string> tail) {
        head.insert(head.end(), C.begin(), C.end());
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    const std::vector<std::vector<std::string>> expectedArguments{
        {"tenant", "list", "--json"},
        {"agent", "list", "--json"},
        {"credential", "list", "--tenant", "all", "--json"},
        with({"credential", "check"}, {"--json"}),
        with({"credential", "fetch"}, {"--json"}),
        with({"credential", "use"}, {"--", "curl", "-H", "x y"}),
        with({"credential", "use"}, {"--", "env"}),
    };
    // One entry per call in the order made above. The lists and check have a limit of 10, fetch
    // has 15, and use passes on whatever its caller gave, including no limit at all.
    const std::vector<std::optional<double>> expectedTimeouts{10.0, 10.0, 10.0, 10.0, 15.0, std::nullopt, 2.5};

    EXPECT_EQ(loggedRuns(), expectedArguments);  // each id arrived as one argument, untouched
    // Stops the test on a wrong count, since the loop below indexes the expected list by the
    // number of recorded calls.
    ASSERT_EQ(m_runner.calls.size(), expectedTimeouts.size());
    for (std::size_t index = 0; index < m_runner.calls.size(); ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(m_runner.calls[index].executable, FAKE_TOOL_PATH);
        EXPECT_EQ(m_runner.calls[index].timeout, expectedTimeouts[index]);
    }
}

TEST_F(VessraCLIClientTest, ListOutputDecoding)
{
    const std::string longText = "warning: the vessra daemon is starting up, please wait while the keychain unlocks "
                                 "and the tenants are loaded from disk, then try again in a few seconds";
    // The text has to exceed 120 characters, or the plain text case would pass without any cutting
    // taking place.
    ASSERT_GT(longText.size(), 120u);
    struct Case {
        const char* name;
        std::string out;
        std::optional<std::string> error;  // absent: decodes to two cards
    };
    const std::string twoCards = R"([{"id":"a"},{"id":"b","name":"B"}])";
    // A result decodes whether it is bare or inside an envelope, and even when ok is false. A bare
    // list without an id names the missing key, but the same fault inside an envelope is reported
    // as a wrong type at the root, as is an envelope that holds only an error. Plain text is
    // trimmed before it is cut to 120 characters. Truncated JSON gets the format message and is
    // not quoted as plain text.
    const Case cases[] = {
        {"bare list", twoCards, std::nullopt},
        {"envelope", R"({"ok":true,"result":)" + twoCards + "}", std::nullopt},
        {"envelope with ok false but a result", R"({"ok":false,"result":)" + twoCards + "}", std::nullopt},
        {"empty output", " \n", "vessra 가 빈 응답을 돌려줬습니다."},
        {"plain text", "  " + longText + "\n", "vessra 응답이 JSON 이 아닙니다: " + longText.substr(0, 120)},
        {"bare list missing an id", R"([{"id":"a"},{"name":"x"}])", "응답에 'id' 키가 없습니다" + hints},
        {"envelope list missing an id", R"({"ok":true,"result":[{"name":"x"}]})",
         "'' 의 타입이 Array<Any> 와 다릅니다" + hints},
        {"error-only envelope", R"({"ok":false,"error":{"message":"locked"}})",
         "'' 의 타입이 Array<Any> 와 다릅니다" + hints},
        {"null id", R"([{"id":null}])", "'Index 0.id' 값이 비었습니다" + hints},
        {"wrong tag type", R"([{"id":"a","tags":[1]}])", "'Index 0.tags.Index 0' 의 타입이 String 와 다릅니다" + hints},
        {"truncated JSON", R"([{"id":"a")",
         "The data couldn’t be read because it isn’t in the correct format." + hints},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answer("credential_list", c.out);
        if (!c.error) {
            const std::vector<VessraCard> cards = m_client.credentials();
            ASSERT_EQ(cards.size(), 2u);
            EXPECT_EQ(cards[1].name, "B");
        } else {
            expectError([&] { (void)m_client.credentials(); }, VessraClientError::invalidResponse(*c.error));
        }
    }

    // An empty list is a valid answer in both forms, not an error.
    answer("tenant_list_--json", R"({"ok":true,"result":[]})");
    EXPECT_TRUE(m_client.tenants().empty());
    answer("tenant_list_--json", "[]");
    EXPECT_TRUE(m_client.tenants().empty());
}

// Each of these characters takes three bytes in UTF-8, so the expected quote is 360 bytes long.
// Cutting at 120 bytes would leave only 40 characters.
TEST_F(VessraCLIClientTest, NonJSONOutputIsCutAtCharactersNotBytes)
{
    std::string korean;
    for (int i = 0; i < 130; ++i) {
        korean += "경";
    }
    answer("agent_list_--json", korean);
    std::string first120;
    for (int i = 0; i < 120; ++i) {
        first120 += "경";
    }
    expectError([&] { (void)m_client.agents(); },
                VessraClientError::invalidResponse("vessra 응답이 JSON 이 아닙니다: " + first120));
}

TEST_F(VessraCLIClientTest, QuotedOutputKeepsWholeCharacters)
{
    // Flags and Hangul written as jamo take several code points per character.
    const std::string flag = "\xF0\x9F\x87\xB0\xF0\x9F\x87\xB7";
    const std::string jamoSyllable = "\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8";  // 각
    // The error carries no detail, so the expected message can only come from the output passed
    // next to it.
    const VessraDecodingError error(VessraDecodingError::Kind::dataCorrupted, {}, "");
    // A flag is two code points and this syllable three. Cutting after 120 code points would
    // therefore keep only 60 flags or 40 syllables instead of 120 of each.
    for (const std::string& character : {flag, jamoSyllable}) {
        std::string output;
        std::string first120;
        for (int i = 0; i < 130; ++i) {
            output += character;
            if (i < 120) {
                first120 += character;
            }
        }
        // The line break and the space around the output must go before counting, or the break
        // would take up one of the 120 places.
        EXPECT_EQ(VessraCLIClient::diagnose(error, "\n" + output + " "), "vessra 응답이 JSON 이 아닙니다: " + first120);
    }
}

TEST_F(VessraCLIClientTest, ListFailuresCarryTheExitCode)
{
    // The message comes from the error stream, trimmed; the text on standard output is left out.
    answer("tenant_list_--json", "ignored", 3, "  vault locked \n");
    expectError([&] { (void)m_client.tenants(); }, VessraClientError::commandFailed(3, "vault locked"));
    // A nonzero code fails the listing even though the output is a valid empty list. With no error
    // text, the message is a fixed one and does not quote the output.
    answer("tenant_list_--json", "[]", 77);
    expectError([&] { (void)m_client.tenants(); }, VessraClientError::commandFailed(77, "응답 없음"));
}

TEST_F(VessraCLIClientTest, CheckExitCodes)
{
    const std::string denied =
        R"({"credentialID":"c","credentialName":"n","agentID":"a","tenantID":"t","allowed":false,"reason":"no grant"})";
    // For check, exit code 77 together with a refusal is a normal answer: it is returned with its
    // reason, not thrown.
    answer("credential_check", denied, 77);
    const VessraAccessCheck answerFor77 = m_client.check(context);
    EXPECT_FALSE(answerFor77.allowed);
    EXPECT_EQ(answerFor77.reason, "no grant");

    // The same refusal inside an envelope and with exit code 0 reads the same way, so the allowed
    // field decides and not the code.
    answer("credential_check", R"({"ok":true,"result":)" + denied + "}", 0);
    EXPECT_FALSE(m_client.check(context).allowed);

    // Code 77 contradicts an answer that says allowed. The client must raise an error here;
    // returning the answer would let a denied card through.
    answer("credential_check",
           R"({"credentialID":"c","credentialName":"n","agentID":"a","tenantID":"t","allowed":true})", 77);
    expectError([&] { (void)m_client.check(context); },
                VessraClientError::invalidResponse("권한 거부 exit code가 허용 응답과 충돌합니다."));

    answer("credential_check", "", 77);  // a denial must come with its answer
    expectError([&] { (void)m_client.check(context); },
                VessraClientError::invalidResponse("vessra 가 빈 응답을 돌려줬습니다."));

    // The error stream holds only blanks, so the message is taken from standard output and
    // trimmed.
    answer("credential_check", "  tenant unknown \n", 1, " \n");
    expectError([&] { (void)m_client.check(context); }, VessraClientError::commandFailed(1, "tenant unknown"));

    // With both streams empty the fixed text is used, and the exit code is still carried.
    answer("credential_check", "", 2, "");
    expectError([&] { (void)m_client.check(context); }, VessraClientError::commandFailed(2, "응답 없음"));
}

TEST_F(VessraCLIClientTest, FetchAnswersTheSecret)
{
    answer("credential_fetch",
           R"({"ok":true,"result":{"credentialID":"c","credentialName":"Varn","username":"me","value":"tok-123"}})");
    const VessraSecret secret = m_client.fetch(context);
    EXPECT_EQ(secret.credentialID, "c");
    EXPECT_EQ(secret.credentialName, "Varn");
    EXPECT_EQ(secret.username, "me");
    EXPECT_EQ(secret.value, "tok-123");

    // For fetch, code 77 is thrown as a failure, unlike in check, and the fixed text also mentions
    // a denial.
    answer("credential_fetch", "", 77, "");
    expectError([&] { (void)m_client.fetch(context); }, VessraClientError::commandFailed(77, "권한 거부 또는 응답 없음"));
    // Standard output could hold part of a secret, so only the error stream's text may appear in
    // the message.
    answer("credential_fetch", "tok", 5, " denied by policy\n");
    expectError([&] { (void)m_client.fetch(context); }, VessraClientError::commandFailed(5, "denied by policy"));
}

TEST_F(VessraCLIClientTest, FetchDiagnosisNeverQuotesTheOutput)
{
    const std::string secret = "sk-live-0123456789abcdef";
    // All four outputs arrive with exit code 0, so each one reaches decoding and fails there: raw
    // text, cut-off JSON, a value of the wrong type, and a missing credentialName.
    const std::string outputs[] = {
        secret + "\n",                                         // a raw secret instead of JSON
        R"({"credentialID":"c","credentialName":"n","value":")" + secret,  // cut-off JSON
        R"({"credentialID":"c","credentialName":"n","value":[")" + secret + R"("]})",
        R"({"credentialID":"c","value":")" + secret + R"("})",
    };
    for (const std::string& output : outputs) {
        SCOPED_TRACE(output.substr(0, 20));
        answer("credential_fetch", output);
        try {
            (void)m_client.fetch(context);
            ADD_FAILURE() << "no error";
        } catch (const VessraClientError& error) {
            EXPECT_EQ(error.kind(), VessraClientError::Kind::invalidResponse);
            // Looking for just the first characters of the secret also catches a message that
            // quotes the output and cuts it short.
            EXPECT_EQ(std::string(error.what()).find("sk-live"), std::string::npos) << error.what();
        }
    }
}

TEST_F(VessraCLIClientTest, UseAnswersEveryCodeButDenial)
{
    // An empty command is refused before the helper starts, which the empty log below confirms.
    expectError([&] { (void)m_client.use(context, {}, std::nullopt); },
                VessraClientError::invalidResponse("command 가 비어 있습니다"));
    EXPECT_TRUE(loggedRuns().empty());

    // A code such as 3 belongs to the command that was run, so it is returned as a result. Both
    // streams keep their line breaks, since the caller gets them as they were.
    answer("credential_use", "partial\n", 3, "warn\n");
    const VessraUseResult result = m_client.use(context, {"deploy"}, std::nullopt);
    EXPECT_EQ(result, (VessraUseResult{.exitCode = 3, .stdout = "partial\n", .stderr = "warn\n"}));
    EXPECT_FALSE(result.ok());

    // Code 77 is the one exit code that use() throws for. With an empty error stream the trimmed
    // standard output becomes the message, and with both empty a fixed text does.
    answer("credential_use", " not granted \n", 77, "");
    expectError([&] { (void)m_client.use(context, {"deploy"}, std::nullopt); },
                VessraClientError::commandFailed(77, "not granted"));
    answer("credential_use", "", 77, "");
    expectError([&] { (void)m_client.use(context, {"deploy"}, std::nullopt); },
                VessraClientError::commandFailed(77, "권한 거부"));
}

TEST(VessraCLIClientLaunchTest, MissingHelperFailsWithTheLaunchError)
{
    CommandKit::ProcessCommandRunner runner;
    TestSupport::TempHome home;
    // An explicit path that does not exist is kept, so the failure appears when the helper is
    // launched and not while the client is being built.
    VessraCLIClient client{home.file("no/such/vessra"), runner, {}};
    try {
        (void)client.tenants();
        ADD_FAILURE() << "no error";
    } catch (const VessraClientError& error) {
        EXPECT_EQ(error.kind(), VessraClientError::Kind::commandFailed);
        EXPECT_EQ(error.exitCode(), 127);
        EXPECT_FALSE(error.message().empty());
    }
    // The same launch failure that makes tenants() throw comes back from use() as a plain result,
    // because 127 is not the denial code.
    EXPECT_EQ(client.use(context, {"x"}, std::nullopt).exitCode, 127);
}

// Builds executables and links under a temporary home, so that the lookup can be tested on paths
// the test controls.
class VessraHelperLookupTest : public ::testing::Test {
protected:
    // Writes a small script with the executable bits set and returns its full path, ready to be
    // used as an expected result.
    std::string executable(const std::string& relative)
    {
        const std::string path = m_home.file(relative);
        TestSupport::writeTestFile(path, "#!/bin/sh\nexit 0\n", 0755);
        return path;
    }

    // Creates the parent folders first, because making a symbolic link does not. The target is
    // stored as given, so callers pass full paths.
    std::string link(const std::string& relative, const std::string& target)
    {
        const std::string path = m_home.file(relative);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::filesystem::create_symlink(target, path);
        return path;
    }

    TestSupport::TempHome m_home;
};

TEST_F(VessraHelperLookupTest, LookupOrder)
{
    const std::string stubTarget = executable("Applications/Oskel.app/Contents/Helpers/vessra");
    // Its own path looks like a genuine Vessra bundle; only following the link reveals that it
    // ends inside Oskel.app.
    const std::string stubLink = link("Applications/Vessra.app/Contents/Helpers/vessra", stubTarget);
    const std::string brew = executable("brew/bin/vessra");
    const std::string pathHelper = executable("path2/vessra");
    (void)link("path1/vessra", executable("tools/oskel"));
    // This file is never created, so it stands for a configured path that leads nowhere.
    const std::string missing = m_home.file("nowhere/vessra");
    // path1 holds only a link to a program named oskel, so a correct search has to go on to path2.
    const std::string pathList = m_home.file("path1") + ":" + m_home.file("path2");

    struct Case {
        const char* name;
        PlatformKit::EnvironmentMap environment;
        std::vector<std::string> fixed;
        std::optional<std::string> expected;
    };
    // The order is the override, then the fixed paths, then PATH. An override that exists is used
    // even when it leads into Oskel, but a missing one is passed over. In the fixed paths and in
    // PATH a link to Oskel is skipped: with path1 before path2 the answer is the helper in path2,
    // and with path1 alone there is none.
    const Case cases[] = {
        {"override wins even into Oskel", {{"VESSRA_CLI_PATH", stubLink}}, {brew}, stubLink},
        {"missing override is passed over", {{"VESSRA_CLI_PATH", missing}}, {brew}, brew},
        {"stub bundle helper skipped", {}, {stubLink, brew}, brew},
        {"fixed paths before PATH", {{"PATH", pathList}}, {missing, brew}, brew},
        {"PATH skips a link to oskel", {{"PATH", pathList}}, {stubLink}, pathHelper},
        {"nothing found", {{"PATH", m_home.file("path1")}}, {stubLink, missing}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VessraCLIClient::lookUpHelper(c.environment, c.fixed), c.expected);
    }
}

TEST_F(VessraHelperLookupTest, EmptyPathPiecesNeverSearchTheCurrentFolder)
{
    (void)executable("cwd/vessra");
    const std::filesystem::path previous = std::filesystem::current_path();
    // The current folder now holds an executable named vessra, so a search that looked there would
    // find it and fail the test.
    std::filesystem::current_path(m_home.file("cwd"));
    // This PATH has three empty pieces: one before the first colon, one between the last two and
    // one at the end. Shells by convention read an empty piece as the current folder, and the
    // lookup must not.
    const std::optional<std::string> found =
        VessraCLIClient::lookUpHelper({{"PATH", ":" + m_home.file("empty") + "::"}}, {});
    // Restored before the check, because the working folder belongs to the whole process and later
    // tests would otherwise start in the temporary one.
    std::filesystem::current_path(previous);
    EXPECT_EQ(found, std::nullopt);
}

TEST_F(VessraHelperLookupTest, WithoutAHelperTheBundlePathIsKept)
{
    CommandKit::ProcessCommandRunner runner;
    const VessraCLIClient client{std::nullopt, runner, {{"PATH", m_home.file("empty")}}};
    // The built-in locations lie outside the temporary home, so an installed helper would change
    // the result; the test is skipped in that case.
    if (PlatformKit::isExecutableFile(std::string(VessraCLIClient::appHelperPath))
        || PlatformKit::isExecutableFile("/opt/homebrew/bin/vessra")) {
        GTEST_SKIP() << "a real vessra is installed on this machine";
    }
    // When nothing is found the client still holds a path, the one inside the app bundle, instead
    // of an empty string.
    EXPECT_EQ(client.executablePath(), VessraCLIClient::appHelperPath);

    // An explicit path is taken exactly as written, even when relative, and wins over
    // VESSRA_CLI_PATH.
    const VessraCLIClient given{"relative/vessra", runner, {{"VESSRA_CLI_PATH", FAKE_TOOL_PATH}}};
    EXPECT_EQ(given.executablePath(), "relative/vessra");
}

TEST(VessraCLIClientStubTest, OskelStubNames)
{
    // A path counts as a stub if it runs through Oskel.app or if its last part is exactly "oskel".
    // A longer name such as "oskel-helper" does not count, and the bundle name is case-sensitive,
    // so "oskel.app" does not either.
    EXPECT_TRUE(VessraCLIClient::looksLikeOskelStub("/Applications/Oskel.app/Contents/Helpers/vessra"));
    EXPECT_TRUE(VessraCLIClient::looksLikeOskelStub("/usr/local/bin/oskel"));
    EXPECT_FALSE(VessraCLIClient::looksLikeOskelStub("/usr/local/bin/oskel-helper"));
    EXPECT_FALSE(VessraCLIClient::looksLikeOskelStub("/Applications/oskel.app/vessra"));
}
