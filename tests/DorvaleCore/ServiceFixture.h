#pragma once

#include "DorvaleCore/SoftwareLibraryService.h"

#include "FeedFixture.h"

#include "VarnCoreKit/AppPaths.h"
#include "VarnCoreKit/CredentialStore.h"
#include "VarnCoreKit/FolderStore.h"
#include "VarnCoreKit/InstallationStore.h"

#include "LoopbackServer.h"
#include "TempHome.h"

#include "KeychainKit/MemoryKeychainBackend.h"

#include "PlatformKit/URLSession.h"
#include "PlatformKit/Workspace.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace DorvaleCoreTest {

/// Records what it is asked to open; fails with the set error.
class FakeWorkspace final : public PlatformKit::Workspace {
public:
    void open(const std::string& target, std::optional<double> timeout) override;

    std::vector<std::string> opened;
    std::optional<double> timeLimit;
    std::optional<PlatformKit::WorkspaceError> failure;
};

/// A service over the support folder of a temporary home, the loopback store (as
/// VARN_BASE_URL, and as the update CDN through the feed fetcher), the memory keychain,
/// a fake workspace and a fake vault.
class ServiceTest : public ::testing::Test {
protected:
    ServiceTest();

    /// The keychain item of the account token, as stored (untrimmed).
    [[nodiscard]] std::optional<std::string> keptToken() const;
    void keepToken(const std::string& token);
    void forgetToken();
    /// credentials.env as it is on disk; absent when there is none.
    [[nodiscard]] std::optional<std::string> credentialsFile() const;
    /// The Authorization headers of the catalogue requests so far.
    [[nodiscard]] std::vector<std::string> catalogueKeys() const;
    /// Serves a catalogue of the JSON items.
    void serveCatalogue(const std::string& itemsJson);
    /// Serves a zip of the entries as the product's bundle; answers its digest.
    std::string serveBundle(std::int64_t productId, const std::vector<std::pair<std::string, std::string>>& entries);

    TestSupport::TempHome home;
    TestSupport::LoopbackServer server;
    PlatformKit::URLSession session;
    KeychainKit::MemoryKeychainBackend keychain;
    FakeWorkspace workspace;
    VarnCoreKit::CredentialStore credentials{VarnCoreKit::AppPaths::credentialsFile()};
    VarnCoreKit::FolderStore folders{VarnCoreKit::AppPaths::foldersFile()};
    VarnCoreKit::InstallationStore installations{VarnCoreKit::AppPaths::installationsFile()};
    std::vector<std::string> vaultAsked;
    std::optional<std::string> vaultSecret = "vault-secret";
    LoopbackCDNFetcher cdn{server.baseURL(), session};
    DorvaleCore::SoftwareLibraryService service;

private:
    int m_zips = 0;
};

}  // namespace DorvaleCoreTest
