/*
 * Sets up the service under test with fake or local partners and gives the tests short ways to
 * arrange and inspect its state. The service reaches the store through VARN_BASE_URL, which leads
 * to the loopback server, and the vault through a callback into the fixture. The helpers work on
 * the same keychain, files and server as the service, so a test sees what it really stored and
 * sent.
 */
#include "ServiceFixture.h"

#include "ZipFixture.h"

#include "VarnCoreKit/DownloadEngine.h"
#include "VarnCoreKit/VarnVaultError.h"

#include "DeviceSignInKit/DeviceAccountManager.h"

#include "PlatformKit/FileSystem.h"

#include <filesystem>

using namespace DorvaleCoreTest;
using DeviceSignInKit::DeviceAccountManager;

void FakeWorkspace::open(const std::string& target, std::optional<double> timeout)
{
    // Recorded before the failure is thrown, so a test can also check the target of a failed open.
    opened.push_back(target);
    timeLimit = timeout;
    if (failure) {
        throw *failure;
    }
}

// The callback reads vaultSecret at the time of the call, so a test can change or reset it between
// sign-ins. Each card id is noted first, even when the vault then refuses.
ServiceTest::ServiceTest()
    : service(credentials, folders, installations, keychain, workspace, session,
              [this](const std::string& card) {
                  vaultAsked.push_back(card);
                  if (!vaultSecret) {
                      throw VarnCoreKit::VarnVaultError("Vessra에서 자격을 받지 못했습니다.");
                  }
                  return *vaultSecret;
              })
{
    home.setEnv("VARN_BASE_URL", server.baseURL());
    // The folder must exist before temporary files are directed to it.
    std::filesystem::create_directories(home.file("tmp"));
    home.setEnv("TMPDIR", home.file("tmp"));
}

std::optional<std::string> ServiceTest::keptToken() const
{
    const auto item = keychain.item(std::string(DeviceAccountManager::keychainService),
                                    std::string(DeviceAccountManager::account));
    if (!item) {
        return std::nullopt;
    }
    return item->value;
}

void ServiceTest::keepToken(const std::string& token)
{
    // ASSERT_TRUE returns from this helper only; the calling test goes on after a failure.
    ASSERT_TRUE(keychain
                    .add(std::string(DeviceAccountManager::keychainService), std::string(DeviceAccountManager::account),
                         token, "aku", std::nullopt)
                    .ok());
}

void ServiceTest::forgetToken()
{
    (void)keychain.remove(std::string(DeviceAccountManager::keychainService), std::string(DeviceAccountManager::account));
}

std::optional<std::string> ServiceTest::credentialsFile() const
{
    return PlatformKit::readFile(VarnCoreKit::AppPaths::credentialsFile());
}

std::vector<std::string> ServiceTest::catalogueKeys() const
{
    std::vector<std::string> keys;
    for (const TestSupport::RecordedRequest& request : server.requests("/api/library")) {
        const auto found = request.headers.find("authorization");
        // A request without the header adds an empty string, so the list keeps one entry for each
        // request.
        keys.push_back(found == request.headers.end() ? "" : found->second);
    }
    return keys;
}

void ServiceTest::serveCatalogue(const std::string& itemsJson)
{
    // itemsJson goes between the brackets as it is: pass comma-separated objects, not an array.
    server.reply("GET", "/api/library", TestSupport::ScriptedReply{.body = R"({"items":[)" + itemsJson + "]}"});
}

std::string ServiceTest::serveBundle(std::int64_t productId,
                                     const std::vector<std::pair<std::string, std::string>>& entries)
{
    // The counter gives each call its own file: product 7 served twice makes 7-1.zip and 7-2.zip.
    const std::string zip = home.file("zips/" + std::to_string(productId) + "-" + std::to_string(++m_zips) + ".zip");
    std::filesystem::create_directories(std::filesystem::path(zip).parent_path());
    std::vector<TestSupport::ZipEntry> zipEntries;
    for (const auto& [name, contents] : entries) {
        zipEntries.push_back({.name = name, .contents = contents});
    }
    TestSupport::makeZip(zip, zipEntries);
    server.reply("GET", "/api/products/" + std::to_string(productId) + "/bundle",
                 TestSupport::ScriptedReply{.body = PlatformKit::readFile(zip).value(), .contentType = "application/zip"});
    return VarnCoreKit::DownloadEngine().sha256Hex(zip);
}
