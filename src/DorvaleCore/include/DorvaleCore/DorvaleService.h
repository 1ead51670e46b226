#pragma once

#include "DorvaleCore/AppLifecycleService.h"
#include "DorvaleCore/DorvaleDoctorReport.h"
#include "DorvaleCore/DorvaleStatus.h"
#include "DorvaleCore/LibraryCatalog.h"
#include "DorvaleCore/PreShipValidationReport.h"
#include "DorvaleCore/PreShipValidationService.h"
#include "DorvaleCore/SoftwareLibraryService.h"
#include "DorvaleCore/VarnAccountStatus.h"
#include "DorvaleCore/VarnLibraryStatus.h"

#include "CommandKit/CommandRunning.h"

#include "KeychainKit/KeychainBackend.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/UserDefaults.h"
#include "PlatformKit/Workspace.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace DorvaleCore {

/// The one object both front ends hold for the hub as a whole: the status snapshot, the
/// doctor's report, the account and fleet status, the remembered monorepo root, pre-ship
/// validation and the durable store. It owns (or is lent) the buyer's library service
/// and the fleet's lifecycle service and keeps no state of its own: every operation
/// recomputes its answer, synchronously, on the caller's thread.
///
/// Everything it keeps lies under the home folder it is built on: the support folder's
/// stores, the preferences it reads and writes ("repoRoot", "showDeveloperTools") and the
/// durable store, so a facade on a temporary home never touches the real one.
/// status(), doctor() and the account status open no network connection; the doctor
/// finds tools by looking files up, without running them. Only ensureDurableStore throws,
/// and, when the support folder is refused, whatever needs the library service.
class DorvaleService final {
public:
    /// Whether something is at a path (kept for callers; no operation consults it).
    using PathExists = std::function<bool(const std::string& path)>;
    /// A command word → the tool's path on this host, or absent.
    using PathLookup = std::function<std::optional<std::string>(const std::string& command)>;
    /// Runs a developer tool during pre-ship validation; a tool that cannot run answers 127.
    using ProcessRunner = PreShipValidationService::Runner;

    static constexpr std::string_view productName = "Dorvale";
    static constexpr std::string_view phase = "hub-ia-v1";
    static constexpr std::string_view durableSlug = "dorvale";
    static constexpr std::string_view developerToolsKey = "showDeveloperTools";

    /// What the caller may supply; every absent piece takes its default. Lent objects
    /// must outlive the facade.
    struct Parts {
        PathExists pathExists{};    ///< default: anything at the path
        PathLookup pathLookup{};    ///< default: DorvalePaths::lookupCLI
        SoftwareLibraryService* software = nullptr;  ///< default: own, over the support folder under home
        std::optional<LibraryCatalog> catalog{};     ///< default: no forced root
        /// Where the default catalogue looks for installed bundles; default: /Applications,
        /// then ~/Applications.
        std::optional<std::vector<std::string>> installRoots{};
        AppLifecycleService* lifecycle = nullptr;    ///< default: own, with a process runner
        ProcessRunner processRunner{};               ///< default: runs nothing, 127 "no runner"
        KeychainKit::KeychainBackend* keychain = nullptr;  ///< default: the Secret Service
        PlatformKit::Workspace* workspace = nullptr;       ///< default: the desktop's
    };

    /// A facade with every default on the home folder. Building its own library service
    /// settles the support folder first (VarnCoreKit::PendingChanges::settle).
    explicit DorvaleService(std::string home);
    DorvaleService(std::string home, Parts parts);
    ~DorvaleService();
    DorvaleService(const DorvaleService&) = delete;
    DorvaleService& operator=(const DorvaleService&) = delete;

    /// The store base URL override of the process environment when usable, else the
    /// store's production base; computed once per process.
    [[nodiscard]] static const std::string& defaultSignInURL();

    [[nodiscard]] const std::string& home() const { return m_home; }
    /// The buyer's library service. Throws PlatformKit::FileError (refused), with the one
    /// line naming the folder, when the support folder is refused: another user's, or one
    /// that others could change the way to.
    [[nodiscard]] SoftwareLibraryService& software() const;
    /// The line software() throws, when the support folder is refused.
    [[nodiscard]] const std::optional<std::string>& supportRefusal() const { return m_supportRefusal; }
    /// Why the support folder was refused, for saying it in the user's language.
    [[nodiscard]] const std::optional<PlatformKit::FileError::Refusal>& supportRefusalReason() const
    {
        return m_supportRefusalReason;
    }
    [[nodiscard]] AppLifecycleService& lifecycle() const { return *m_lifecycle; }
    [[nodiscard]] const LibraryCatalog& catalog() const { return m_catalog; }
    [[nodiscard]] const PathExists& pathExists() const { return m_pathExists; }
    [[nodiscard]] const PathLookup& pathLookup() const { return m_pathLookup; }
    [[nodiscard]] const ProcessRunner& processRunner() const { return m_processRunner; }
    /// The seam that opens pages, folders and applications for this facade's services.
    [[nodiscard]] PlatformKit::Workspace& workspace() const { return *m_workspace; }
    /// Where the store account's token is kept.
    [[nodiscard]] KeychainKit::KeychainBackend& keychain() const { return *m_keychain; }
    /// The preference domain of the program under this home.
    [[nodiscard]] PlatformKit::UserDefaults& userDefaults() const { return *m_defaults; }

    /// Phase, product, account, fleet and the four sections account, apps, store, updates.
    [[nodiscard]] DorvaleStatus status() const;
    /// The status and its findings: buyer issues, or with "showDeveloperTools" the fleet
    /// and dependency issues; `ok` by the rule of the mode.
    [[nodiscard]] DorvaleDoctorReport doctor() const;
    /// The doctor's account-session finding: warn when signed out, else info; a signed-in
    /// account without a label is named "?".
    [[nodiscard]] static DorvaleDoctorIssue accountSessionIssue(const VarnAccountStatus& account);

    /// "Dorvale phase=hub-ia-v1 " and the account's summary line.
    [[nodiscard]] std::string statusLine() const;
    [[nodiscard]] VarnAccountStatus accountStatus() const;
    [[nodiscard]] std::string signInURL() const;
    [[nodiscard]] VarnLibraryStatus libraryStatus() const;

    /// Remembers the trimmed path as "repoRoot"; blanks change nothing. A preference file
    /// that cannot be written costs one "warning: " line.
    void setMonorepoRoot(std::string_view path) const;
    /// The catalogue's forced root, else the remembered or found one.
    [[nodiscard]] std::optional<std::string> monorepoRoot() const;

    /// Validation of the developer tools with this facade's lookup and runner.
    [[nodiscard]] PreShipValidationReport preShipValidation() const;
    /// Validates afresh, then ships the missing required tools; one line per tool.
    [[nodiscard]] std::vector<std::string> installValidationDependencies() const;

    /// Creates <home>/Library/Application Support/net.kelvane.dorvale/app.sqlite with its
    /// table when missing. Throws PlatformKit::FileError or AppPathsKit::DurableStoreError.
    void ensureDurableStore() const;

private:
    struct Owned;

    [[nodiscard]] bool developerMode() const;

    std::string m_home;
    std::unique_ptr<PlatformKit::UserDefaults> m_defaults;
    std::unique_ptr<Owned> m_owned;
    PathExists m_pathExists;
    PathLookup m_pathLookup;
    LibraryCatalog m_catalog;
    ProcessRunner m_processRunner;
    SoftwareLibraryService* m_software = nullptr;
    std::optional<std::string> m_supportRefusal;  ///< why no library service was built
    std::optional<PlatformKit::FileError::Refusal> m_supportRefusalReason;
    AppLifecycleService* m_lifecycle = nullptr;
    PlatformKit::Workspace* m_workspace = nullptr;
    KeychainKit::KeychainBackend* m_keychain = nullptr;
};

}  // namespace DorvaleCore
