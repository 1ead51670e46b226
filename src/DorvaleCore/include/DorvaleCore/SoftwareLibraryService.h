#pragma once

#include "DorvaleCore/AppcastFetching.h"
#include "DorvaleCore/FeedSeams.h"
#include "DorvaleCore/FennexZipDownloading.h"
#include "DorvaleCore/ProductRuntimeKind.h"
#include "DorvaleCore/SoftwareProductDetail.h"
#include "DorvaleCore/SoftwareProductRow.h"
#include "DorvaleCore/URLSessionFetcher.h"
#include "DorvaleCore/URLSessionZipDownloader.h"
#include "DorvaleCore/VarnAccountStatus.h"

#include "VarnCoreKit/CredentialStore.h"
#include "VarnCoreKit/Credentials.h"
#include "VarnCoreKit/DownloadEngine.h"
#include "VarnCoreKit/Folder.h"
#include "VarnCoreKit/FolderStore.h"
#include "VarnCoreKit/InstallationStore.h"
#include "VarnCoreKit/LibraryController.h"
#include "VarnCoreKit/LibraryRow.h"
#include "VarnCoreKit/VarnAPIClient.h"

#include "KeychainKit/KeychainBackend.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/URLSession.h"
#include "PlatformKit/Workspace.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace DorvaleCore {

/// The buyer's side of the hub, the one service both front ends call: sign-in and
/// sign-out, the account status, the product list and detail, install, update, removal
/// and opening. It keeps no sign-in state: every operation reads the keychain token,
/// `credentials.env` and the environment afresh, and builds its own store client.
///
/// A token (pasted, or from an e-mail sign-in) is kept only once the catalogue request
/// made with it has succeeded; a vault card is kept likewise. Keychain writes that fail
/// are reported. Errors: SoftwareSyncError, the store client's (VarnCoreKit::APIError,
/// PlatformKit::URLError), VarnCoreKit::VarnVaultError, DirectVarnAuth::AuthError,
/// DeviceSignInKit::DeviceAccountError (storageFailed), the stores' file errors, and
/// PlatformKit::WorkspaceError from opening.
class SoftwareLibraryService final {
public:
    /// The vault card's secret for the store, asked before every HTTP attempt. Throws
    /// VarnCoreKit::VarnVaultError.
    using VaultKeyResolver = std::function<std::string(const std::string& cardID)>;

    static constexpr std::string_view phaseTag = "software-sync";
    /// Seconds the desktop may take to open an installed product.
    static constexpr double openTimeout = 30;
    static constexpr std::string_view defaultFolderName = "Varn Apps";
    static constexpr int maxAttempts = 3;

    /// What opening with guidance did, and what the buyer does next.
    struct OpenGuidance {
        std::int64_t productId = 0;
        std::string launchPath{};   ///< what was opened
        std::string installPath{};  ///< the product's install directory
        bool openedApplication = false;
        ProductRuntimeKind runtimeKind = ProductRuntimeKind::other;
        std::vector<std::string> nextSteps{};
        /// Why the desktop could not open it; absent when it did. The guidance holds
        /// either way, so a front end can warn and still show the steps.
        std::optional<std::string> openFailure{};

        bool operator==(const OpenGuidance&) const = default;
    };

    /// Every reference and seam must outlive the service. `vaultKey` absent: the vault
    /// helper found the usual way, run through a process runner.
    SoftwareLibraryService(VarnCoreKit::CredentialStore& credentials, VarnCoreKit::FolderStore& folders,
                           VarnCoreKit::InstallationStore& installations, KeychainKit::KeychainBackend& keychain,
                           PlatformKit::Workspace& workspace,
                           PlatformKit::URLSession& session = PlatformKit::URLSession::shared(),
                           VaultKeyResolver vaultKey = {}, FeedSeams feeds = {});
    SoftwareLibraryService(const SoftwareLibraryService&) = delete;
    SoftwareLibraryService& operator=(const SoftwareLibraryService&) = delete;

    /// Who deletes the tree an install replaced. Unset, install() deletes it before it
    /// returns; a window hands it to a worker so the result is shown first. Set it before
    /// the first install.
    void setOldTreeRemoval(VarnCoreKit::DownloadEngine::OldTreeRemoval removal) { m_oldTreeRemoval = std::move(removal); }
    /// An install engine with that removal, for every install this front end makes.
    [[nodiscard]] VarnCoreKit::DownloadEngine downloadEngine() const;

    /// The store base URL in force: a usable VARN_BASE_URL, else the production base.
    [[nodiscard]] static std::string defaultBaseURL();

    // Account and sign-in.

    /// From the stored token and `credentials.env` alone; sends no request.
    [[nodiscard]] VarnAccountStatus accountStatus() const;
    /// A store client for one operation: the stored token as key, else the stored card's
    /// secret. Throws SoftwareSyncError (invalidBaseURL, notSignedIn).
    [[nodiscard]] std::unique_ptr<VarnCoreKit::LibraryController> makeController() const;
    /// Loads the catalogue with the card's secret, then keeps the card in `credentials.env`.
    /// A stored token stays in charge afterwards.
    std::vector<VarnCoreKit::LibraryRow> signInWithVaultCard(const std::string& vaultCredentialID,
                                                             std::stop_token stop = {});
    /// Loads the catalogue with the trimmed token, then keeps it as the device token.
    std::vector<VarnCoreKit::LibraryRow> signInWithAccountToken(const std::string& accountToken,
                                                                std::stop_token stop = {});
    /// DirectVarnAuth::login, then as signInWithAccountToken.
    std::vector<VarnCoreKit::LibraryRow> signInWithEmail(const std::string& email, const std::string& password,
                                                         std::stop_token stop = {});
    /// Deletes the token and writes an empty card id. Throws the file error of
    /// `credentials.env`, or DeviceAccountError when a token can still be read afterwards.
    void signOut();
    /// Keeps the trimmed token, or deletes it when absent or blank. Throws
    /// DeviceAccountError (storageFailed) when the keychain refused and the old state stays.
    void persistDeviceToken(const std::optional<std::string>& token);
    /// Keeps the trimmed card id with the current base URL.
    void saveCredentials(const std::string& vaultCredentialID);
    [[nodiscard]] VarnCoreKit::Credentials loadedCredentials() const;
    [[nodiscard]] bool hasStoredCredentials() const;

    // Products.

    /// The catalogue as rows, in the store's order, with install statuses; native
    /// products without a store bundle are marked with the zip their update feed offers.
    /// Nothing in a registered folder PlatformKit::checkOwnFolder refuses counts as
    /// installed; why each was refused goes to `refusedFolders` when given (its line is
    /// `PlatformKit::FileError(refusal).what()`).
    [[nodiscard]] std::vector<SoftwareProductRow> softwareProducts(
        std::stop_token stop = {}, std::vector<PlatformKit::FileError::Refusal>* refusedFolders = nullptr);
    [[nodiscard]] std::vector<VarnCoreKit::LibraryRow> loadLibrary(std::stop_token stop = {});
    [[nodiscard]] std::vector<VarnCoreKit::LibraryRow> libraryRows(std::stop_token stop = {});
    /// The folder "Varn Apps" at ~/Applications/Varn, registered (and created) when missing.
    VarnCoreKit::Folder ensureDefaultFolder();
    /// Installs (or replaces) the product in the default folder: from its feed's zip when
    /// the list marked one (NativeFennexInstall), else from the store bundle. Throws
    /// SoftwareSyncError (productNotInLibrary) with nothing changed on disk.
    void install(std::int64_t productId, std::stop_token stop = {});
    void update(std::int64_t productId, std::stop_token stop = {});
    /// Removes the product from the default folder; not installed there is no error.
    void uninstall(std::int64_t productId);
    /// Starts the installed product's application, or opens its folder when it holds none.
    /// Throws SoftwareSyncError (notInstalled), PlatformKit::FileError (refused) when the
    /// install folder or the program is one another user could have changed, or
    /// PlatformKit::WorkspaceError with the path and the reason.
    void openInstalled(std::int64_t productId);
    /// Opens as openInstalled, then says what kind of product it is (an application
    /// bundle is always a native app; otherwise the runtime text, or for a native or
    /// unknown runtime the installed folder's content) and the next steps. A failed open
    /// is carried in the result, not thrown. Throws SoftwareSyncError (notInstalled) and,
    /// before anything is started, the refusals of openInstalled.
    [[nodiscard]] OpenGuidance openInstalledWithGuidance(std::int64_t productId,
                                                         const std::optional<std::string>& runtime);

    // Detail.

    /// The product card's picture: the item's hero, else the detail's hero or first
    /// gallery image; absent when the detail cannot be had. The item is the one of the
    /// last product list when that list holds it (a window fetches every card's picture
    /// right after the list, and a catalogue request per picture would cost a whole
    /// catalogue each), else of a catalogue request of its own. A stop request ends it
    /// with PlatformKit::URLError::cancelled.
    [[nodiscard]] std::optional<std::string> heroImageData(std::int64_t productId, std::stop_token stop = {});
    /// The detail sheet's content; only the catalogue request and the product's presence
    /// in it can fail it, and a stop request, which ends it with
    /// PlatformKit::URLError::cancelled rather than a partial detail.
    /// Nothing in a registered folder that PlatformKit::checkOwnFolder refuses counts as
    /// installed; why each was refused goes to `refusedFolders` when given, as for the list.
    [[nodiscard]] SoftwareProductDetail loadProductDetail(
        std::int64_t productId, std::stop_token stop = {},
        std::vector<PlatformKit::FileError::Refusal>* refusedFolders = nullptr);

private:
    struct DetailTexts {
        std::optional<std::string> guide;
        std::optional<std::string> usage;
        std::optional<std::string> architecture;
        std::optional<std::string> prompt;
    };

    /// The one keychain read of the service.
    [[nodiscard]] std::optional<std::string> storedDeviceToken() const;
    [[nodiscard]] std::unique_ptr<VarnCoreKit::LibraryController> controller(const std::string& baseURL,
                                                                             VarnCoreKit::APIKeyProvider key,
                                                                             VarnCoreKit::FolderFilter folders) const;
    /// The registered folders that pass PlatformKit::checkOwnFolder; why those refused
    /// were refused goes to `refusals` when given. Absent when none is registered.
    [[nodiscard]] VarnCoreKit::FolderFilter registeredFolderIds(
        std::vector<PlatformKit::FileError::Refusal>* refusals = nullptr) const;
    [[nodiscard]] std::unique_ptr<VarnCoreKit::LibraryController> makeController(VarnCoreKit::FolderFilter folders) const;
    /// Throws PlatformKit::FileError (refused) unless the program to start, and every
    /// folder from it up to the install folder, belongs to the user or root and is closed
    /// to others; for an application bundle, also what its Contents/MacOS holds.
    static void requireOwnProgram(const std::string& target, const VarnCoreKit::Folder& folder);
    [[nodiscard]] VarnCoreKit::APIKeyProvider vaultKeyProvider(std::string cardID) const;
    std::vector<VarnCoreKit::LibraryRow> signInWithCheckedToken(const std::string& token, std::stop_token stop);
    /// Marks releases found in the products' update feeds, by the product index in force.
    /// Feeds are fetched all at once and each gives up within seconds, so they take no
    /// stop request.
    [[nodiscard]] std::vector<SoftwareProductRow> markFeedReleases(std::vector<SoftwareProductRow> rows) const;
    /// Keeps the items of a product list just loaded, for the pictures fetched next.
    void rememberListed(const std::vector<VarnCoreKit::LibraryRow>& rows);
    /// The product's item in the last product list, if it was in it.
    [[nodiscard]] std::optional<VarnCoreKit::LibraryItem> listedItem(std::int64_t productId) const;
    [[nodiscard]] static const VarnCoreKit::LibraryRow& rowOf(const std::vector<VarnCoreKit::LibraryRow>& rows,
                                                              std::int64_t productId);
    [[nodiscard]] static DetailTexts loadDetailTexts(VarnCoreKit::LibraryController& controller,
                                                     const VarnCoreKit::LibraryItem& item,
                                                     const std::optional<VarnCoreKit::ProductDetailResponse>& detail,
                                                     const std::stop_token& stop);

    VarnCoreKit::CredentialStore& m_credentials;
    VarnCoreKit::FolderStore& m_folders;
    VarnCoreKit::InstallationStore& m_installations;
    KeychainKit::KeychainBackend& m_keychain;
    PlatformKit::Workspace& m_workspace;
    PlatformKit::URLSession& m_session;
    const VaultKeyResolver m_vaultKey;
    const NativeFennexReceive::URLSessionFetcher m_sessionFetcher{m_session};
    const URLSessionZipDownloader m_sessionZipDownloader{m_session};
    const NativeFennexReceive::AppcastFetching& m_fetcher;
    const FennexZipDownloading& m_zipDownloader;
    VarnCoreKit::DownloadEngine::OldTreeRemoval m_oldTreeRemoval{};
    /// The items of the last product list by product id; emptied by sign-out.
    mutable std::mutex m_listedMutex;
    std::map<std::int64_t, VarnCoreKit::LibraryItem> m_listed;
};

}  // namespace DorvaleCore
