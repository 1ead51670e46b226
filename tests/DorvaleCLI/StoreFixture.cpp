/*
 * Scripts the two outside parties the tool talks to: a vault helper that answers from files under
 * the home's vault folder, and a loopback HTTP store. The constructor points the tool at both and
 * writes answers that let a sign-in succeed. A test then builds products with serveProduct or
 * itemWithoutBundle and hands the returned JSON to serveCatalogue; serving a bundle alone does not
 * list it. After a run, catalogueKeys shows what the store received.
 */
#include "StoreFixture.h"

#include "CommandKit/CommandKitSync.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/Json.h"
#include "PlatformKit/Sha256.h"

#include <filesystem>

using namespace DorvaleCLITest;

namespace {

// Takes the zip's path and a JSON list of files as its two arguments. The value 3 marks an entry
// as made on Unix, where the upper 16 bits of external_attr hold the file mode, hence the shift.
// Compression is set on each entry because writestr follows the ZipInfo it is given, not the
// archive's default.
constexpr const char* zipScript = R"(
import json, sys, zipfile
path, files = sys.argv[1], json.loads(sys.argv[2])
with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as archive:
    for entry in files:
        info = zipfile.ZipInfo(entry["name"])
        info.create_system = 3
        info.compress_type = zipfile.ZIP_DEFLATED
        info.external_attr = (0o100755 if entry["executable"] else 0o100644) << 16
        archive.writestr(info, entry["contents"])
)";

}  // namespace

StoreToolTest::StoreToolTest()
{
    // The base constructor has already filled env, so these entries add to it.
    env["VARN_BASE_URL"] = server.baseURL();
    env["VESSRA_CLI_PATH"] = FAKE_TOOL_PATH;
    env["FAKE_TOOL_SCRIPT"] = home.file("vault");
    env["FAKE_TOOL_LOG"] = home.file("vault.log");
    // The helper names the tool as its registered agent and the card's owner, then the secret.
    registerAgents({DORVALE_CLI_PATH});
    // The id c1 has to agree with the credentialID in the fetch answer below and with the --card
    // c1 that tests sign in with.
    TestSupport::writeTestFile(home.file("vault/credential_list_--tenant_all_--json.out"),
                               R"([{"id":"c1","name":"store","ownerTenantID":"tenant-1"}])");
    TestSupport::writeTestFile(home.file("vault/credential_fetch.out"),
                               R"({"credentialID":"c1","credentialName":"store","value":"vault-secret"})");
}

void StoreToolTest::registerAgents(const std::vector<std::string>& executablePaths)
{
    // Starting from an array makes an empty list of paths come out as []. The entries share one id
    // and name and differ only in executablePath.
    PlatformKit::JsonValue agents = PlatformKit::JsonValue::array();
    for (const std::string& path : executablePaths) {
        agents.push_back({{"id", "app:dorvale"}, {"name", "dorvale"}, {"executablePath", path}, {"enabled", true}});
    }
    TestSupport::writeTestFile(home.file("vault/agent_list_--json.out"), PlatformKit::writeJson(agents, {.pretty = false}));
}

void StoreToolTest::serveCatalogue(const std::vector<std::string>& items)
{
    // Items go in as raw JSON text, without escaping, so a test can choose how a character is
    // spelled. Items a and b give [a,b]; no items give [].
    std::string joined;
    for (const std::string& item : items) {
        joined += (joined.empty() ? "" : ",") + item;
    }
    server.reply("GET", "/api/library", TestSupport::ScriptedReply{.body = R"({"items":[)" + joined + "]}"});
}

// The name is pasted into JSON unescaped and must already be valid inside a string; it also forms
// the description, "About " plus the name.
std::string StoreToolTest::serveProduct(std::int64_t id, const std::string& name, const std::vector<ZipFile>& files,
                                        const std::string& runtime)
{
    const std::string zip = home.file("zips/" + std::to_string(id) + ".zip");
    std::filesystem::create_directories(std::filesystem::path(zip).parent_path());
    PlatformKit::JsonValue list = PlatformKit::JsonValue::array();
    for (const ZipFile& file : files) {
        list.push_back({{"name", file.name}, {"contents", file.contents}, {"executable", file.executable}});
    }
    // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void.
    const auto made = CommandKit::CommandKitSync::run("/usr/bin/python3",
                                                      {"-c", zipScript, zip, PlatformKit::writeJson(list, {.pretty = false})});
    EXPECT_EQ(made.exitCode, 0) << made.stderr;
    // Body, size and hash all come from this one file, so the catalogue item describes exactly the
    // bytes the bundle address serves.
    const std::string bytes = PlatformKit::readFile(zip).value_or("");
    server.reply("GET", "/api/products/" + std::to_string(id) + "/bundle",
                 TestSupport::ScriptedReply{.body = bytes, .contentType = "application/zip"});
    // An empty runtime leaves the field out of the item instead of sending an empty string.
    const std::string runtimeField = runtime.empty() ? "" : R"(,"runtime":")" + runtime + R"(")";
    return R"({"product":{"id":)" + std::to_string(id) + R"(,"name":")" + name + R"(","description":"About )" + name +
           R"(","platforms":["mac"])" + runtimeField + R"(},"bundle":{"available":true,"sha256":")" +
           PlatformKit::hexLowercase(PlatformKit::sha256OfFile(zip).value()) + R"(","size":)" + std::to_string(bytes.size()) + "}}";
}

std::string StoreToolTest::itemWithoutBundle(std::int64_t id, const std::string& name, const std::string& summary,
                                             const std::string& runtime)
{
    return R"({"product":{"id":)" + std::to_string(id) + R"(,"name":")" + name + R"(","description":")" + summary +
           R"(","platforms":[],"runtime":")" + runtime + R"("},"bundle":{"available":false}})";
}

void StoreToolTest::vaultRefuses()
{
    // The empty output replaces the secret written by the constructor. Only the fetch is refused;
    // the card list and the agent list still answer as before.
    TestSupport::writeTestFile(home.file("vault/credential_fetch.out"), "");
    TestSupport::writeTestFile(home.file("vault/credential_fetch.err"), "denied by policy");
    TestSupport::writeTestFile(home.file("vault/credential_fetch.code"), "3");
}

std::vector<std::string> StoreToolTest::catalogueKeys() const
{
    std::vector<std::string> keys;
    for (const TestSupport::RecordedRequest& request : server.requests("/api/library")) {
        const auto found = request.headers.find("authorization");
        // A request without the header adds an empty string, so the result has one entry per
        // request and its size is the number of catalogue requests.
        keys.push_back(found == request.headers.end() ? "" : found->second);
    }
    return keys;
}

std::string StoreToolTest::installFolder() const
{
    return home.file("Applications/Varn");
}
