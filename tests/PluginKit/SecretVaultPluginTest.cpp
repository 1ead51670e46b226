/*
 * Checks secret vault plug-ins at two levels: the default actions of SecretVaultPlugin over an
 * in-memory map, and the adapter that runs a command-line tool for each operation. The adapter
 * tests start a fake tool whose output and exit status are steered through environment variables,
 * which must be set before the call they concern. The tool logs its arguments, and loggedRuns
 * turns that log back into lists, so a test can compare both the order and the exact arguments of
 * the runs.
 */
#include "PluginKit/CLIProcessSecretVaultAdapter.h"
#include "PluginKit/SecretVaultPlugin.h"

#include "PluginTestSupport.h"
#include "TempHome.h"

#include "PlatformKit/FileSystem.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace PluginKit;
using PluginKitTests::errorOf;
using Strings = std::vector<std::string>;

namespace {

// A vault in memory; records the tenant ids it was given.
class MemoryVault final : public SecretVaultPlugin {
public:
    std::string id() const override { return "memory-vault"; }
    std::string name() const override { return "Memory"; }
    std::string version() const override { return "1"; }

    // The tenant is recorded but plays no part in the lookup, so all tenants share one set of
    // secrets.
    std::optional<std::string> getSecret(const std::string& key, const std::optional<std::string>& tenant) override
    {
        tenants.push_back(tenant);
        const auto found = secrets.find(key);
        return found == secrets.end() ? std::nullopt : std::optional<std::string>(found->second);
    }
    void setSecret(const std::string& key, const std::string& value, const std::optional<std::string>& tenant) override
    {
        tenants.push_back(tenant);
        secrets[key] = value;
    }
    bool deleteSecret(const std::string& key, const std::optional<std::string>& tenant) override
    {
        tenants.push_back(tenant);
        // erase returns how many entries went, 0 or 1, so deleting the same key a second time
        // answers false.
        return secrets.erase(key) > 0;
    }
    std::vector<std::string> listSecrets(const std::optional<std::string>& tenant) override
    {
        tenants.push_back(tenant);
        Strings keys;
        // The map is walked in key order, so the list comes out sorted whatever the order of
        // insertion.
        for (const auto& [key, value] : secrets) {
            keys.push_back(key);
        }
        return keys;
    }

    std::map<std::string, std::string> secrets;
    std::vector<std::optional<std::string>> tenants;
};

// Reads the log as one line per run, with the arguments of a run separated by the byte 0x1f. A log
// that cannot be read counts as no runs. An argument that holds a newline would be split into two
// runs, so tests must not use one.
std::vector<Strings> loggedRuns(const std::string& path)
{
    std::vector<Strings> runs;
    const std::string text = PlatformKit::readFile(path).value_or("");
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        // Without a final newline end is npos; the length is then huge and substr cuts it down to
        // the rest of the text.
        const std::string line = text.substr(start, end - start);
        Strings arguments;
        std::size_t from = 0;
        // Each round takes the piece before the next separator and moves past it. For "get",
        // separator, "k" the loop adds "get" and stops with from at 4.
        for (std::size_t cut; (cut = line.find('\x1f', from)) != std::string::npos; from = cut + 1) {
            arguments.push_back(line.substr(from, cut - from));
        }
        // The piece after the last separator has none behind it, so it is added here, even when it
        // is empty.
        arguments.push_back(line.substr(from));
        runs.push_back(arguments);
        // The npos case needs its own branch: npos + 1 wraps to 0, and the loop would start again
        // from the top without end.
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return runs;
}

class CLIProcessSecretVaultAdapterTest : public ::testing::Test {
protected:
    // The body runs after the members are initialised, so the vault already exists when these
    // variables are set; they take effect for the runs that follow.
    CLIProcessSecretVaultAdapterTest()
    {
        home.setEnv("TARKO_APP_STATE_DIRECTORY", home.file("state"));
        home.setEnv("FAKE_TOOL_LOG", log);
    }

    // Must stay the first member: log is built from it during initialisation, and it is destroyed
    // last, after the vault.
    TestSupport::TempHome home;
    std::string log = home.file("runs.log");
    CLIProcessSecretVaultAdapter vault{"vault", "Vault", "2.0", {}, {}, FAKE_TOOL_PATH};
};

}  // namespace

TEST(SecretVaultPluginTest, DefaultActionsMapOntoTheOperations)
{
    MemoryVault vault;
    EXPECT_EQ(vault.actions(), (Strings{"get", "set", "delete", "list"}));
    // The third argument is ignored, and the answer names the key but not the value.
    EXPECT_EQ(vault.execute("set", {"k", "s3cret", "extra"}), (PluginValueMap{{"status", "ok"}, {"key", "k"}}));
    const PluginValueMap found = vault.execute("get", {"k"});
    EXPECT_EQ(found, (PluginValueMap{{"status", "ok"}, {"key", "k"}, {"found", true}}));
    // Searching the serialised answer covers every entry, including ones a later change might add.
    EXPECT_EQ(nlohmann::json(found).dump().find("s3cret"), std::string::npos);  // never the value
    EXPECT_EQ(vault.execute("get", {"other"}).at("found"), false);
    EXPECT_EQ(vault.execute("list", {"ignored"}),
              (PluginValueMap{{"status", "ok"}, {"count", 1}, {"keys", Strings{"k"}}}));
    EXPECT_EQ(vault.execute("delete", {"k"}).at("deleted"), true);
    EXPECT_EQ(vault.execute("delete", {"k"}).at("deleted"), false);
    // The six calls so far came through execute, which has no tenant to pass on, so the vault must
    // have been given none each time.
    for (const auto& tenant : vault.tenants) {
        EXPECT_EQ(tenant, std::nullopt);
    }

    // "set" with a key alone is refused too, since it needs both key and value.
    const std::vector<std::tuple<std::string, Strings, std::string>> missing = {
        {"get", {}, "조회할 키가 지정되지 않았습니다."},
        {"set", {"k"}, "key와 value가 필요합니다."},
        {"delete", {}, "삭제할 키가 지정되지 않았습니다."},
    };
    for (const auto& [action, argv, message] : missing) {
        SCOPED_TRACE(action);
        EXPECT_EQ(errorOf([&] { vault.execute(action, argv); }), PluginError::invalidPayload(message));
    }
    // The error carries the id of the plug-in as well as the unknown action.
    EXPECT_EQ(errorOf([&] { vault.execute("rotate", {"k"}); }), PluginError::actionNotFound("rotate", "memory-vault"));
}

TEST_F(CLIProcessSecretVaultAdapterTest, RunsTheVaultToolsCommandLines)
{
    // One answer serves all the operations: each picks its own entry from "result" and ignores the
    // others.
    home.setEnv("FAKE_TOOL_STDOUT", R"({"ok":true,"result":{"value":"hunter2","deleted":false,"keys":["a","b"]}})");
    EXPECT_EQ(vault.getSecret("k", std::nullopt), "hunter2");
    vault.setSecret("k", "v", std::nullopt);
    EXPECT_FALSE(vault.deleteSecret("k", std::nullopt));
    EXPECT_EQ(vault.listSecrets(std::nullopt), (Strings{"a", "b"}));
    // Unlike the typed operations, execute hands action and arguments to the tool as they are,
    // without "password" or "--json", and its answer does contain the value.
    const PluginValueMap raw = vault.execute("get", {"k"});
    EXPECT_EQ(raw.at("value"), "hunter2");
    EXPECT_EQ(loggedRuns(log), (std::vector<Strings>{{"get", "password", "k", "--json"},
                                                     {"set", "password", "k", "v", "--json"},
                                                     {"delete", "k", "--json"},
                                                     {"list", "--json"},
                                                     {"get", "k"}}));
}

TEST_F(CLIProcessSecretVaultAdapterTest, AnswersWithoutTheExpectedEntriesAreNoErrors)
{
    // A successful answer without the expected entry has a default for each operation: no secret,
    // deleted, and an empty list.
    home.setEnv("FAKE_TOOL_STDOUT", R"({"ok":true,"result":{"other":1}})");
    EXPECT_EQ(vault.getSecret("k", std::nullopt), std::nullopt);
    EXPECT_TRUE(vault.deleteSecret("k", std::nullopt));
    EXPECT_TRUE(vault.listSecrets(std::nullopt).empty());
    // Output that is not JSON is taken as the secret itself, with the white space around it
    // trimmed; for a list the same output yields no keys.
    home.setEnv("FAKE_TOOL_STDOUT", "  plain secret \n");
    EXPECT_EQ(vault.getSecret("k", std::nullopt), "plain secret");
    EXPECT_TRUE(vault.listSecrets(std::nullopt).empty());
}

TEST_F(CLIProcessSecretVaultAdapterTest, AFailureEnvelopeFailsEveryOperation)
{
    // An envelope without an error message still fails, with "unknown" in its place.
    const std::vector<std::pair<std::string, std::string>> envelopes = {
        {R"({"ok":false,"error":{"message":"vault locked"}})", "vault locked"},
        {R"({"ok":false})", "unknown"},
    };
    for (const auto& [output, message] : envelopes) {
        SCOPED_TRACE(output);
        home.setEnv("FAKE_TOOL_STDOUT", output);
        const PluginError expected = PluginError::executionFailed("vault", message);
        EXPECT_EQ(errorOf([&] { (void)vault.getSecret("k", std::nullopt); }), expected);
        EXPECT_EQ(errorOf([&] { vault.setSecret("k", "v", std::nullopt); }), expected);
        EXPECT_EQ(errorOf([&] { (void)vault.deleteSecret("k", std::nullopt); }), expected);
        EXPECT_EQ(errorOf([&] { (void)vault.listSecrets(std::nullopt); }), expected);
    }
    // A tool that fails with a status is the adapter's executionFailed.
    home.setEnv("FAKE_TOOL_STDOUT", std::nullopt);
    // With the output unset, the exit status alone has to cause the error. Only the kind is
    // compared, so the wording for this case stays open.
    home.setEnv("FAKE_TOOL_EXIT", "3");
    const auto failed = errorOf([&] { (void)vault.listSecrets(std::nullopt); });
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->kind(), PluginError::Kind::executionFailed);
}

TEST_F(CLIProcessSecretVaultAdapterTest, ATenantIdChangesNothing)
{
    // Makes the tool's answer depend on TENANT_ID in its environment, so equal answers with and
    // without a tenant show that the id is not passed that way. The log below checks the
    // arguments.
    home.setEnv("FAKE_TOOL_PRINT_ENV", "TENANT_ID");
    const auto without = vault.getSecret("k", std::nullopt);
    const auto with = vault.getSecret("k", std::string("tenant-7"));
    ASSERT_TRUE(without.has_value());
    EXPECT_EQ(with, without);
    EXPECT_EQ(without->find("tenant-7"), std::string::npos);
    vault.setSecret("k", "v", std::string("tenant-7"));
    (void)vault.deleteSecret("k", std::string("tenant-7"));
    (void)vault.listSecrets(std::string("tenant-7"));
    const auto runs = loggedRuns(log);
    // The five runs are two gets, a set, a delete and a list. The count must hold before runs[0]
    // and runs[1] are read.
    ASSERT_EQ(runs.size(), 5u);
    EXPECT_EQ(runs[0], runs[1]);
    for (const Strings& run : runs) {
        for (const std::string& argument : run) {
            EXPECT_EQ(argument.find("tenant-7"), std::string::npos);
        }
    }
}
