/*
 * Ties sign-in, the product list, installing, opening and product details together over the Varn
 * store and the local installation records. Most store calls go through makeController(), which
 * reads the sign-in state afresh and prefers the keychain token to the vault card; the sign-in
 * methods try new credentials on a controller of their own and keep them only after the library
 * has loaded. Lists pass through the folder and ownership checks before they say what is
 * installed. The last product list is remembered under a mutex, so that images can be fetched
 * without loading the catalogue again.
 */
#include "DorvaleCore/SoftwareLibraryService.h"

#include "DorvaleCore/DirectVarnAuth.h"
#include "DorvaleCore/NativeFennexInstall.h"
#include "DorvaleCore/NativeFennexReceive.h"
#include "DorvaleCore/ProductBundleIndex.h"
#include "DorvaleCore/SoftwareSyncError.h"
#include "DorvaleCore/VarnEndpoint.h"

#include "VarnCoreKit/AppPaths.h"
#include "VarnCoreKit/DownloadEngine.h"
#include "VarnCoreKit/InstallationManager.h"
#include "VarnCoreKit/PendingChanges.h"
#include "VarnCoreKit/VessraVarnAccess.h"

#include "VessraClientKit/VessraCLIClient.h"

#include "DeviceSignInKit/DeviceAccountError.h"
#include "DeviceSignInKit/DeviceAccountManager.h"

#include "KeychainKit/CachedKeychainStore.h"
#include "KeychainKit/KeychainAccessible.h"

#include "CommandKit/ProcessCommandRunner.h"

#include "LocalizationKit/CLILocalization.h"

#include "PlatformKit/Environment.h"
#include "PlatformKit/FileSystem.h"
#include "PlatformKit/Text.h"
#include "PlatformKit/URL.h"
#include "PlatformKit/URLError.h"

#include <algorithm>
#include <filesystem>
#include <set>

using namespace DorvaleCore;
using DeviceSignInKit::DeviceAccountManager;
using VarnCoreKit::LibraryController;
using VarnCoreKit::LibraryRow;

namespace {

// The detail's tolerated failures are the store's, not the caller's: a stop request
// ends the load as cancelled instead of leaving one more part absent.
void endIfStopped(const std::stop_token& stop)
{
    if (stop.stop_requested()) {
        throw PlatformKit::URLError(PlatformKit::URLError::cancelled, "cancelled");
    }
}

// Default key resolver, used when the constructor is given none. Runner and client are built for
// each call, so the helper sees the environment as it is at that moment.
std::string resolveWithVaultHelper(const std::string& cardID)
{
    CommandKit::ProcessCommandRunner runner;
    VessraClientKit::VessraCLIClient client(std::nullopt, runner, PlatformKit::currentEnvironment());
    return VarnCoreKit::VessraVarnAccess::resolveAPIKey(cardID, std::nullopt, std::nullopt, client);
}

/// The keychain store of the token item, built for one write or deletion.
std::unique_ptr<KeychainKit::CachedKeychainStore> tokenStore(KeychainKit::KeychainBackend& keychain)
{
    // The service name comes from DeviceAccountManager, which also does the reading in
    // storedDeviceToken(). Both sides must name the same item, or a token written here would not
    // be found again.
    return std::make_unique<KeychainKit::CachedKeychainStore>(
        keychain, std::string(DeviceAccountManager::keychainService),
        KeychainKit::KeychainAccessible::whenUnlockedThisDeviceOnly,
        KeychainKit::CachedKeychainStore::Seconds(DeviceAccountManager::keychainReadTimeout));
}

DeviceSignInKit::DeviceAccountError tokenNotRemoved(const std::optional<std::string>& reason)
{
    return DeviceSignInKit::DeviceAccountError(
        DeviceSignInKit::DeviceAccountError::Kind::storageFailed,
        LocalizationKit::CLILocalization::format("SoftwareLibraryService.message", {reason.value_or("")}));
}

// Parsing serves only as a check; the text itself is returned unchanged. Throws before a
// controller is built on an address that cannot be used.
std::string parsedBaseURL()
{
    std::string base = SoftwareLibraryService::defaultBaseURL();
    if (!PlatformKit::URL::parse(base)) {
        throw SoftwareSyncError::invalidBaseURL(base);
    }
    return base;
}

// A tree another user owns or can change is not ours to call installed, whatever the
// record says: a product counts only through a tree of ours (or none there to judge).
void uncountTreesNotOurs(std::vector<LibraryRow>& rows, const VarnCoreKit::InstallationStore& installations,
                         const std::vector<VarnCoreKit::Folder>& folders, const VarnCoreKit::FolderFilter& accepted)
{
    const auto isOurs = [&folders](const VarnCoreKit::Installation& record) {
        const auto folder = std::find_if(folders.begin(), folders.end(), [&record](const VarnCoreKit::Folder& each) {
            return each.id == record.folderId;
        });
        // The record's folder is no longer registered, so there is no path to judge it by and the
        // record is left to count.
        if (folder == folders.end()) {
            return true;
        }
        // requireClosedToOthers() reports by throwing. Each exception counts as not ours,
        // including a failure to examine the tree, so doubt never makes a product read as
        // installed.
        try {
            PlatformKit::requireClosedToOthers(record.installDirectory(*folder),
                                               PlatformKit::standardizedPath(folder->path));
            return true;
        } catch (const std::exception&) {
            return false;
        }
    };
    for (LibraryRow& row : rows) {
        if (row.status == VarnCoreKit::LibraryStatus::notInstalled) {
            continue;
        }
        const std::vector<VarnCoreKit::Installation> records = installations.installations(row.id(), accepted);
        // One tree of ours is enough: with two records, one ours and one not, the row keeps its
        // status. A row without records is left alone as well, because there is nothing to judge.
        if (!records.empty() && std::none_of(records.begin(), records.end(), isOurs)) {
            row.status = VarnCoreKit::LibraryStatus::notInstalled;
        }
    }
}

}  // namespace

// An empty vaultKey falls back to resolveWithVaultHelper(). The two feed seams are independent of
// each other: a null pointer selects the service's own session-based object, so a caller can
// replace the fetcher and keep the downloader.
SoftwareLibraryService::SoftwareLibraryService(VarnCoreKit::CredentialStore& credentials,
                                               VarnCoreKit::FolderStore& folders,
                                               VarnCoreKit::InstallationStore& installations,
                                               KeychainKit::KeychainBackend& keychain,
                                               PlatformKit::Workspace& workspace, PlatformKit::URLSession& session,
                                               VaultKeyResolver vaultKey, FeedSeams feeds)
    : m_credentials(credentials)
    , m_folders(folders)
    , m_installations(installations)
    , m_keychain(keychain)
    , m_workspace(workspace)
    , m_session(session)
    , m_vaultKey(vaultKey ? std::move(vaultKey) : VaultKeyResolver(resolveWithVaultHelper))
    , m_fetcher(feeds.fetcher != nullptr ? *feeds.fetcher : m_sessionFetcher)
    , m_zipDownloader(feeds.zipDownloader != nullptr ? *feeds.zipDownloader : m_sessionZipDownloader)
{
}

// Reads the environment at each call, so a changed setting takes effect without building a new
// service.
std::string SoftwareLibraryService::defaultBaseURL()
{
    return VarnEndpoint::resolved(PlatformKit::currentEnvironment());
}

// MARK: Account and sign-in

std::optional<std::string> SoftwareLibraryService::storedDeviceToken() const
{
    return DeviceAccountManager::storedAccountToken(m_keychain);
}

// Judges by what is stored and asks the store nothing: signedIn means that a token or card is
// kept, not that the store still accepts it. The token is looked at first, in the same order as in
// makeController().
VarnAccountStatus SoftwareLibraryService::accountStatus() const
{
    VarnAccountStatus status{.session = VarnAccountSessionState::signedOut, .signInURL = defaultBaseURL()};
    if (storedDeviceToken()) {
        status.session = VarnAccountSessionState::signedIn;
        status.planLabel = "device-sso";
    } else if (loadedCredentials().isReady()) {
        status.session = VarnAccountSessionState::signedIn;
        status.planLabel = "vault-card";
    }
    if (status.session == VarnAccountSessionState::signedIn) {
        // The account label is the host of the store. It stays unset when the address does not
        // parse or has no host.
        if (const auto url = PlatformKit::URL::parse(status.signInURL); url && !url->host().empty()) {
            status.accountLabel = url->host();
        }
    }
    return status;
}

// Gives the ids of the folders whose contents may count as installed. If refusals is not null, the
// reasons for leaving folders out are added to it; entries already there are kept.
VarnCoreKit::FolderFilter SoftwareLibraryService::registeredFolderIds(
    std::vector<PlatformKit::FileError::Refusal>* refusals) const
{
    const std::vector<VarnCoreKit::Folder> folders = m_folders.all();
    if (folders.empty()) {
        // No registered folder means no filter, which differs from an empty set: the empty set
        // comes back when folders exist but each one was refused.
        return std::nullopt;
    }
    // A folder refused for changes counts for nothing else either: what another user
    // could have put there is not ours to call installed.
    std::set<std::string> ids;
    for (const VarnCoreKit::Folder& folder : folders) {
        try {
            (void)PlatformKit::checkOwnFolder(folder.path, PlatformKit::OtherOwner::acceptedWhenClosed);
        } catch (const PlatformKit::FileError& error) {
            // Only a refusal leaves the folder out. A FileError of another kind falls through to
            // the insert below, and other exceptions reach the caller.
            if (error.kind() == PlatformKit::FileError::Kind::refused) {
                // Every refusal of PlatformKit's says why, for the front ends to tell it.
                const PlatformKit::FileError::Refusal* why = error.refusal();
                // The same list may already hold refusals from settling pending changes, so an
                // equal one is not added twice.
                if (refusals && why && std::find(refusals->begin(), refusals->end(), *why) == refusals->end()) {
                    refusals->push_back(*why);
                }
                continue;
            }
        }
        ids.insert(folder.id);
    }
    return ids;
}

// The resolver and the card id are copied into the provider, so it does not depend on this service
// staying alive. The key is resolved when the provider is called, not here.
VarnCoreKit::APIKeyProvider SoftwareLibraryService::vaultKeyProvider(std::string cardID) const
{
    return [resolve = m_vaultKey, cardID = std::move(cardID)] { return resolve(cardID); };
}

// The one place where this service builds a LibraryController, so that each has the same session,
// attempt limit, products folder and download engine.
std::unique_ptr<LibraryController> SoftwareLibraryService::controller(const std::string& baseURL,
                                                                      VarnCoreKit::APIKeyProvider key,
                                                                      VarnCoreKit::FolderFilter folders) const
{
    return std::make_unique<LibraryController>(
        std::make_unique<VarnCoreKit::VarnAPIClient>(baseURL, m_session, maxAttempts, std::move(key)), m_installations,
        VarnCoreKit::AppPaths::productsDir(), downloadEngine(), std::move(folders));
}

// Used for store installs and for NativeFennexInstall alike, so the setting for removing old trees
// holds on both roads.
VarnCoreKit::DownloadEngine SoftwareLibraryService::downloadEngine() const
{
    VarnCoreKit::DownloadEngine engine;
    engine.setOldTreeRemoval(m_oldTreeRemoval);
    return engine;
}

std::unique_ptr<LibraryController> SoftwareLibraryService::makeController() const
{
    return makeController(registeredFolderIds());
}

// Chooses the credentials for one controller: the device token if there is one, else the vault
// card, else notSignedIn. The address is checked first, so a bad one is reported even when nobody
// is signed in.
std::unique_ptr<LibraryController> SoftwareLibraryService::makeController(VarnCoreKit::FolderFilter folders) const
{
    const std::string base = parsedBaseURL();
    if (std::optional<std::string> token = storedDeviceToken()) {
        // The token is copied into the provider. A controller already made keeps using it, even if
        // the stored token is replaced or removed meanwhile.
        return controller(base, [token = *token] { return token; }, std::move(folders));
    }
    const std::optional<std::string> cardID = loadedCredentials().vaultCredentialID;
    if (cardID && !cardID->empty()) {
        return controller(base, vaultKeyProvider(*cardID), std::move(folders));
    }
    throw SoftwareSyncError::notSignedIn();
}

std::vector<LibraryRow> SoftwareLibraryService::signInWithVaultCard(const std::string& vaultCredentialID,
                                                                    std::stop_token stop)
{
    const std::string base = defaultBaseURL();
    const std::string cardID = PlatformKit::trimWhitespaceAndNewlines(vaultCredentialID);
    if (cardID.empty() || !PlatformKit::URL::parse(base)) {
        throw SoftwareSyncError::invalidBaseURL(base);
    }
    // Loading the library is the test of the card. If it throws, the save below is not reached and
    // the stored credentials stay as they were.
    std::vector<LibraryRow> rows = controller(base, vaultKeyProvider(cardID), std::nullopt)->loadLibrary(stop);
    m_credentials.save(cardID, base);
    return rows;
}

std::vector<LibraryRow> SoftwareLibraryService::signInWithAccountToken(const std::string& accountToken,
                                                                       std::stop_token stop)
{
    const std::string token = PlatformKit::trimWhitespaceAndNewlines(accountToken);
    // A blank token is turned away before a request is made. It must not get as far as
    // persistDeviceToken(), where blank means deletion.
    if (token.empty()) {
        throw SoftwareSyncError::notSignedIn();
    }
    return signInWithCheckedToken(token, std::move(stop));
}

std::vector<LibraryRow> SoftwareLibraryService::signInWithEmail(const std::string& email, const std::string& password,
                                                                std::stop_token stop)
{
    // The password is used for this one login. What goes on to be checked and stored is the token
    // it returns.
    return signInWithCheckedToken(DirectVarnAuth::login(email, password, m_session, stop), stop);
}

std::vector<LibraryRow> SoftwareLibraryService::signInWithCheckedToken(const std::string& token, std::stop_token stop)
{
    // The store sees the token before the keychain does: a refused token never replaces
    // the one already kept, and never turns the status signed-in.
    std::vector<LibraryRow> rows =
        controller(parsedBaseURL(), [token] { return token; }, registeredFolderIds())->loadLibrary(std::move(stop));
    persistDeviceToken(token);
    return rows;
}

// Stores the token or, when it is absent or blank, deletes the stored one: " abc\n" is kept as
// "abc", and "  " removes the item. Throws when the keychain does not do as asked.
void SoftwareLibraryService::persistDeviceToken(const std::optional<std::string>& token)
{
    const auto store = tokenStore(m_keychain);
    const std::string account(DeviceAccountManager::account);
    const std::string trimmed = token ? PlatformKit::trimWhitespaceAndNewlines(*token) : std::string();
    if (!trimmed.empty()) {
        if (!store->set(trimmed, account)) {
            throw DeviceSignInKit::DeviceAccountError::tokenNotStored(store->lastError());
        }
        return;
    }
    // The token is read back only after a refused deletion; if none is there, the aim is reached
    // and nothing is thrown.
    if (!store->remove(account) && storedDeviceToken()) {
        throw tokenNotRemoved(store->lastError());
    }
}

// Forgets the remembered list, the keychain token and the vault card. The steps do not wait for
// each other's success, and a token that could not be removed is reported last.
void SoftwareLibraryService::signOut()
{
    rememberListed({});
    const auto store = tokenStore(m_keychain);
    const bool removed = store->remove(std::string(DeviceAccountManager::account));
    const std::optional<std::string> reason = store->lastError();
    // Done before the check below can throw, so the vault card is cleared even when the keychain
    // keeps the token.
    m_credentials.save("", defaultBaseURL());
    // Without a keyring nothing could have been kept, so a refused deletion only counts
    // when the token is still there.
    if (!removed && storedDeviceToken()) {
        throw tokenNotRemoved(reason);
    }
}

// Stores the card without trying it, unlike signInWithVaultCard(), which loads the library first.
// A blank id clears the card.
void SoftwareLibraryService::saveCredentials(const std::string& vaultCredentialID)
{
    m_credentials.save(PlatformKit::trimWhitespaceAndNewlines(vaultCredentialID), defaultBaseURL());
}

VarnCoreKit::Credentials SoftwareLibraryService::loadedCredentials() const
{
    return m_credentials.load();
}

// Speaks of the stored vault card only; a sign-in by device token does not show here.
// accountStatus() covers both.
bool SoftwareLibraryService::hasStoredCredentials() const
{
    return loadedCredentials().isReady();
}

// MARK: Products

std::vector<SoftwareProductRow> SoftwareLibraryService::markFeedReleases(std::vector<SoftwareProductRow> rows) const
{
    // The product index is loaded anew for each call. Callers with a single product pass one row
    // and take front() of the result, so at least that row has to come back.
    return NativeFennexReceive::apply(std::move(rows), ProductBundleIndex::current(), m_fetcher);
}

// Returns a reference into rows, so the caller's list must stay alive and unchanged while it is
// used. Throws productNotInLibrary when the id is absent.
const LibraryRow& SoftwareLibraryService::rowOf(const std::vector<LibraryRow>& rows, std::int64_t productId)
{
    const auto found = std::find_if(rows.begin(), rows.end(), [productId](const LibraryRow& row) {
        return row.id() == productId;
    });
    if (found == rows.end()) {
        throw SoftwareSyncError::productNotInLibrary(productId);
    }
    return *found;
}

// Builds the list to show, in an order that matters: settle interrupted changes, choose the
// folders that count, load the store's rows, correct their status, remember them, and only then
// convert them and ask the feeds.
std::vector<SoftwareProductRow> SoftwareLibraryService::softwareProducts(
    std::stop_token stop, std::vector<PlatformKit::FileError::Refusal>* refusedFolders)
{
    // The list shows what is installed once every interrupted change of ours is settled.
    // The folders refused there are said with the list's own, each once; a caller that
    // takes none says its refusals its own way.
    std::vector<PlatformKit::FileError::Refusal> refusedWhileSettling;
    // The pending changes are looked for in the folder that holds the installations file.
    VarnCoreKit::PendingChanges::settle(PlatformKit::deletingLastPathComponent(m_installations.file()),
                                        &m_installations, VarnCoreKit::PendingChanges::Reach::everywhere,
                                        refusedFolders ? refusedFolders : &refusedWhileSettling);
    VarnCoreKit::FolderFilter folders = registeredFolderIds(refusedFolders);
    std::vector<LibraryRow> listed = makeController(folders)->loadLibrary(std::move(stop));
    // Has to come before the conversion below, which would otherwise carry over an installed
    // status that the ownership check takes back.
    uncountTreesNotOurs(listed, m_installations, m_folders.all(), folders);
    rememberListed(listed);
    std::vector<SoftwareProductRow> rows;
    for (const LibraryRow& row : listed) {
        rows.push_back(SoftwareProductRow::fromLibraryRow(row));
    }
    return markFeedReleases(std::move(rows));
}

// Returns the store's rows as the controller gives them. The ownership check, the remembered list
// and the update feeds belong to softwareProducts().
std::vector<LibraryRow> SoftwareLibraryService::loadLibrary(std::stop_token stop)
{
    return makeController()->loadLibrary(std::move(stop));
}

std::vector<LibraryRow> SoftwareLibraryService::libraryRows(std::stop_token stop)
{
    return loadLibrary(std::move(stop));
}

// Install, uninstall and both ways of opening work on this one folder, so they agree on where a
// product lies.
VarnCoreKit::Folder SoftwareLibraryService::ensureDefaultFolder()
{
    return m_folders.ensure(std::string(defaultFolderName), VarnCoreKit::AppPaths::defaultInstallDir());
}

// Takes one of two roads: the product's own release archive when its feed offers one, else the
// store's download. Both install into the default folder.
void SoftwareLibraryService::install(std::int64_t productId, std::stop_token stop)
{
    // One catalogue answer serves both the choice of road and the store's install; only
    // this product's update feed is asked whether it offers a release.
    const std::unique_ptr<LibraryController> store = makeController();
    // Kept in a named variable because row refers into it until the last line.
    const std::vector<LibraryRow> rows = store->loadLibrary(stop);
    const LibraryRow& row = rowOf(rows, productId);
    const SoftwareProductRow product = markFeedReleases({SoftwareProductRow::fromLibraryRow(row)}).front();
    const VarnCoreKit::Folder folder = ensureDefaultFolder();
    // The address must be there and must parse; otherwise the store's install below serves as the
    // fallback.
    if (product.fennexZipURL && PlatformKit::URL::parse(*product.fennexZipURL)) {
        const VarnCoreKit::DownloadEngine engine = downloadEngine();
        NativeFennexInstall(engine, m_zipDownloader).run(product, *product.fennexZipURL, folder, m_installations);
        return;
    }
    store->install(row.item, folder, std::move(stop));
}

void SoftwareLibraryService::update(std::int64_t productId, std::stop_token stop)
{
    // There is no separate update step: installing again decides anew between feed and store.
    install(productId, std::move(stop));
}

void SoftwareLibraryService::uninstall(std::int64_t productId)
{
    const VarnCoreKit::Folder folder = ensureDefaultFolder();
    VarnCoreKit::InstallationManager(m_installations).remove(folder, productId);
}

// Opens the product's launch target, or throws notInstalled when the default folder has no record
// of it. The ownership check comes before the launch, so a refused target is never started.
void SoftwareLibraryService::openInstalled(std::int64_t productId)
{
    const VarnCoreKit::Folder folder = ensureDefaultFolder();
    const std::optional<VarnCoreKit::Installation> installation = m_installations.installation(folder.id, productId);
    if (!installation) {
        throw SoftwareSyncError::notInstalled(productId);
    }
    const std::string target = m_installations.launchURL(*installation, folder);
    requireOwnProgram(target, folder);
    try {
        m_workspace.open(target, openTimeout);
    } catch (const PlatformKit::WorkspaceError& error) {
        // Keeps kind, path and reason of the failure and replaces only the message with a
        // localized one, so callers can still tell the cases apart.
        throw PlatformKit::WorkspaceError(
            error.kind(), error.path(), error.reason(),
            LocalizationKit::CLILocalization::format("SoftwareLibraryService.message-2", {error.path(), error.reason()}));
    }
}

// Like openInstalled(), but a failed launch goes into openFailure and the guidance is still
// returned, so the user learns what to do next. A missing installation or a refused target still
// throws.
SoftwareLibraryService::OpenGuidance SoftwareLibraryService::openInstalledWithGuidance(
    std::int64_t productId, const std::optional<std::string>& runtime)
{
    const VarnCoreKit::Folder folder = ensureDefaultFolder();
    const std::optional<VarnCoreKit::Installation> installation = m_installations.installation(folder.id, productId);
    if (!installation) {
        throw SoftwareSyncError::notInstalled(productId);
    }
    OpenGuidance guidance{.productId = productId,
                          .launchPath = m_installations.launchURL(*installation, folder),
                          .installPath = PlatformKit::standardizedPath(installation->installDirectory(folder))};
    requireOwnProgram(guidance.launchPath, folder);
    try {
        m_workspace.open(guidance.launchPath, openTimeout);
    } catch (const PlatformKit::WorkspaceError& error) {
        guidance.openFailure =
            LocalizationKit::CLILocalization::format("SoftwareLibraryService.message-2", {error.path(), error.reason()});
    }

    const ProductRuntimeKind declared = ProductRuntime::classify(runtime);
    // Judged by the path alone, so it is also true when the launch failed; openFailure tells that.
    guidance.openedApplication = guidance.launchPath.ends_with(".app");
    if (guidance.openedApplication) {
        guidance.runtimeKind = ProductRuntimeKind::nativeApp;
    } else {
        guidance.runtimeKind = declared;
        // Only a runtime that says nothing specific gives way to what the folder holds.
        const bool vague = !runtime || runtime->empty() || declared == ProductRuntimeKind::nativeApp
            || declared == ProductRuntimeKind::other;
        if (vague) {
            // With no runtime given, declared is nativeApp; a SKILL.md in the folder then makes it
            // agentSkill. If the folder says nothing either, the declared kind stays. A declared
            // "cli" never gets this far.
            if (const ProductRuntimeKind found = ProductRuntime::classifyInstallDirectory(guidance.installPath);
                found != ProductRuntimeKind::other) {
                guidance.runtimeKind = found;
            }
        }
    }
    guidance.nextSteps = ProductRuntime::nextSteps(guidance.runtimeKind, guidance.installPath);
    return guidance;
}

// Throws unless the target is closed to other users. For an app bundle the files in Contents/MacOS
// are checked too, since they are what runs and the check of the bundle path does not go down into
// it.
void SoftwareLibraryService::requireOwnProgram(const std::string& target, const VarnCoreKit::Folder& folder)
{
    // What is started must be what we installed: no other user may have put it there or
    // be able to change it, from the program up to the install folder.
    PlatformKit::requireClosedToOthers(target, folder.path);
    if (!target.ends_with(".app")) {
        return;
    }
    const std::string programs = PlatformKit::appendingPathComponent(target, "Contents/MacOS");
    std::error_code error;
    std::filesystem::directory_iterator entries(programs, error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        // Checked only up to the bundle, because the first call has already covered the way from
        // there to the install folder. The iterator does not go into subfolders.
        PlatformKit::requireClosedToOthers(entries->path().string(), target);
    }
}

// MARK: Detail

void SoftwareLibraryService::rememberListed(const std::vector<LibraryRow>& rows)
{
    // Built before the lock is taken, so the mutex is held only while the finished map is put in
    // place. An empty list clears the memory, as signOut() needs.
    std::map<std::int64_t, VarnCoreKit::LibraryItem> listed;
    for (const LibraryRow& row : rows) {
        // try_emplace keeps the first row when an id occurs twice, which matches rowOf(), where
        // the first match also wins.
        listed.try_emplace(row.id(), row.item);
    }
    const std::lock_guard lock(m_listedMutex);
    m_listed = std::move(listed);
}

// Hands out a copy made under the lock, so nothing refers into the map when another thread
// replaces it.
std::optional<VarnCoreKit::LibraryItem> SoftwareLibraryService::listedItem(std::int64_t productId) const
{
    const std::lock_guard lock(m_listedMutex);
    const auto found = m_listed.find(productId);
    return found == m_listed.end() ? std::nullopt : std::optional(found->second);
}

// Tries three sources in turn: the item's own hero image, the hero path of the product detail, and
// the first gallery picture. Returns nullopt when none is named or the detail cannot be loaded.
std::optional<std::string> SoftwareLibraryService::heroImageData(std::int64_t productId, std::stop_token stop)
{
    // Made first all the same: the sign-in state is read afresh, so a signed-out service
    // asks the store nothing.
    const std::unique_ptr<LibraryController> store = makeController();
    std::optional<VarnCoreKit::LibraryItem> listed = listedItem(productId);
    // The remembered item saves a catalogue request. Otherwise the item is copied out of the
    // freshly loaded rows, which live only until the end of this statement.
    const VarnCoreKit::LibraryItem item = listed ? std::move(*listed) : rowOf(store->loadLibrary(stop), productId).item;
    // Empty bytes count as no picture, so the search goes on to the detail.
    if (std::optional<std::string> bytes = store->heroImageData(item, stop); bytes && !bytes->empty()) {
        return bytes;
    }
    VarnCoreKit::ProductDetailResponse detail;
    try {
        detail = store->productDetail(item, stop);
    } catch (const std::exception&) {
        // Tells a stop request from an ordinary failure: the first is thrown on as cancelled, the
        // second only means that there is no picture.
        endIfStopped(stop);
        return std::nullopt;
    }
    if (detail.hero_path && !detail.hero_path->empty()) {
        return store->assetImageData(item, *detail.hero_path, stop);
    }
    if (!detail.gallery.empty()) {
        return store->assetImageData(item, detail.gallery.front().path, stop);
    }
    return std::nullopt;
}

// Fetches the texts of the detail sheet one after another. The install guide comes from the
// product's preferred asset, so it can be there even when detail is absent; the other three need
// the detail.
SoftwareLibraryService::DetailTexts SoftwareLibraryService::loadDetailTexts(
    LibraryController& store, const VarnCoreKit::LibraryItem& item,
    const std::optional<VarnCoreKit::ProductDetailResponse>& detail, const std::stop_token& stop)
{
    // Each text is on its own: one that cannot be fetched stays absent.
    const auto text = [&](const std::optional<std::string>& path) -> std::optional<std::string> {
        // No path means that the product has no such text, so no request is made.
        if (!path) {
            return std::nullopt;
        }
        try {
            return store.assetText(item, *path, stop);
        } catch (const std::exception&) {
            endIfStopped(stop);
            return std::nullopt;
        }
    };
    DetailTexts texts;
    if (const std::optional<VarnCoreKit::InstallAsset> asset = item.product.preferredInstallAsset()) {
        texts.guide = text(asset->path);
    }
    if (detail) {
        texts.usage = text(detail->usage_path);
        texts.architecture = text(detail->architecture_path);
        texts.prompt = text(detail->ai_prompt_path);
    }
    return texts;
}

// Gathers everything for the detail sheet. A missing product or a failed library load throws,
// while a detail, text or picture that cannot be fetched is left out. Stop requests are looked for
// between the parts and end the whole load.
SoftwareProductDetail SoftwareLibraryService::loadProductDetail(
    std::int64_t productId, std::stop_token stop, std::vector<PlatformKit::FileError::Refusal>* refusedFolders)
{
    const VarnCoreKit::FolderFilter folders = registeredFolderIds(refusedFolders);
    const std::unique_ptr<LibraryController> store = makeController(folders);
    std::vector<LibraryRow> rows = store->loadLibrary(stop);
    // Has to run before row is taken, because it changes the status in place and the sheet must
    // agree with softwareProducts().
    uncountTreesNotOurs(rows, m_installations, m_folders.all(), folders);
    // row and item refer into rows, so the list must not change from here on.
    const LibraryRow& row = rowOf(rows, productId);
    const VarnCoreKit::LibraryItem& item = row.item;

    std::optional<VarnCoreKit::ProductDetailResponse> detail;
    try {
        detail = store->productDetail(item, stop);
    } catch (const std::exception&) {
        // Without a detail the sheet still shows what the catalogue gives.
        endIfStopped(stop);
    }
    DetailTexts texts = loadDetailTexts(*store, item, detail, stop);
    SoftwareProductRow productRow = markFeedReleases({SoftwareProductRow::fromLibraryRow(row)}).front();
    // Asking the feeds takes no stop token, so a stop that came in the meantime is noticed here,
    // before the pictures are fetched.
    endIfStopped(stop);

    const auto picture = [&](const std::string& path) -> std::optional<std::string> {
        // Each picture fails on its own, so a broken one does not cost the sheet its texts or the
        // other pictures.
        try {
            return store->assetImageData(item, path, stop);
        } catch (const std::exception&) {
            endIfStopped(stop);
            return std::nullopt;
        }
    };
    std::optional<std::string> hero = picture(item.hero_path.value_or(""));
    // The picture named by the catalogue goes first; the one from the detail is a second try, made
    // only when that gave nothing.
    if (!hero && detail && detail->hero_path && !detail->hero_path->empty()) {
        hero = picture(*detail->hero_path);
    }

    std::vector<ProductGalleryItem> gallery;
    if (detail) {
        for (const VarnCoreKit::GalleryImage& image : detail->gallery) {
            // An entry keeps its path and caption even when its picture cannot be fetched, so the
            // gallery has the same length and order as in the detail.
            gallery.push_back({.path = image.path, .caption = image.caption, .imageData = picture(image.path)});
        }
    }

    // A last look, so that a load stopped during the final request ends as cancelled and does not
    // return a sheet with gaps.
    endIfStopped(stop);
    return SoftwareProductDetail{
        .row = std::move(productRow),
        .heroImageData = std::move(hero),
        .copy = {.detailHtml = detail ? detail->detail_html : std::nullopt,
                 .installGuideMarkdown = std::move(texts.guide),
                 .usageMarkdown = std::move(texts.usage),
                 .architectureMarkdown = std::move(texts.architecture),
                 .installPrompt = std::move(texts.prompt),
                 .installAssets = item.product.install_assets,
                 .gallery = std::move(gallery)},
    };
}
