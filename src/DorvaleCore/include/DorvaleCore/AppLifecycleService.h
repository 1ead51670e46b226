#pragma once

#include "DorvaleCore/DorvalePaths.h"
#include "DorvaleCore/LibraryCatalog.h"
#include "DorvaleCore/VarnLibraryApp.h"
#include "DorvaleCore/VarnLibraryStatus.h"
#include "DorvaleCore/VarnLifecycleResult.h"
#include "DorvaleCore/VarnRollbackVersion.h"

#include "CommandKit/CommandRunning.h"

#include "PlatformKit/Workspace.h"
#include "VarnCoreKit/AppPaths.h"
#include "VarnCoreKit/InstallStep.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace DorvaleCore {

/// Acts on the developer's fleet: lists it, installs and updates applications through the
/// build tool `ordwin`, uninstalls (to the Trash or for good), rolls back to a kept earlier
/// bundle, opens and reveals. Every action answers with a VarnLifecycleResult and never
/// throws; refusals and failures are results with `ok` false. Keeps no state between
/// calls: the catalogue and the disk are read afresh by every operation. Each operation
/// blocks its thread until its children have ended; callers keep them off the UI thread.
class AppLifecycleService final {
public:
    /// Finds a command-line tool by its command word; any thread.
    using PathLookup = std::function<std::optional<std::string>(const std::string&)>;

    /// `ordwinAppBinary`: the build tool application's own executable, tried through a
    /// login shell when the command-line tool is missing or fails. The catalogue's
    /// install roots are also where an application's bundle is looked for when the
    /// catalogue gives no path.
    AppLifecycleService(CommandKit::CommandRunning& runner, LibraryCatalog catalog, PathLookup pathLookup,
                        PlatformKit::Workspace& workspace,
                        std::string ordwinAppBinary = DorvalePaths::ordwinAppBinary());
    AppLifecycleService(const AppLifecycleService&) = delete;
    AppLifecycleService& operator=(const AppLifecycleService&) = delete;

    [[nodiscard]] const LibraryCatalog& catalog() const { return m_catalog; }
    /// A test seam: called at each step of a rollback's replacement; it may throw.
    void setReplacementStepHook(std::function<void(VarnCoreKit::InstallStep)> hook) { m_stepHook = std::move(hook); }
    /// Where replacements keep their locks and notes (the store client's support folder).
    void setSupportFolder(std::string folder) { m_supportFolder = std::move(folder); }

    [[nodiscard]] std::optional<VarnLibraryApp> resolve(std::string_view id) const;
    /// The fleet with where it came from ("monorepo+local" or "installed-only").
    [[nodiscard]] VarnLibraryStatus list() const;

    /// Builds and installs through the build tool with the configuration word (passed on
    /// unchanged; the hub passes "release"). The log is the successful try's output, cut
    /// to DorvalePaths::logTruncateLimit characters.
    [[nodiscard]] VarnLifecycleResult install(std::string_view id, const std::string& config) const;
    /// install, worded as an update.
    [[nodiscard]] VarnLifecycleResult update(std::string_view id, const std::string& config) const;
    /// One result per id, in order; an empty list gives one "batch-install" result.
    [[nodiscard]] std::vector<VarnLifecycleResult> batchInstall(const std::vector<std::string>& appIDs,
                                                                const std::string& config) const;
    /// One result per id, in order; an empty list gives one "batch-uninstall" result.
    [[nodiscard]] std::vector<VarnLifecycleResult> batchUninstall(const std::vector<std::string>& appIDs,
                                                                  bool trash) const;
    /// Moves the installed bundle to the Trash (`trash`) or deletes it. The hub's own
    /// bundle is never removed.
    [[nodiscard]] VarnLifecycleResult uninstall(std::string_view id, bool trash) const;
    /// Earlier bundles: siblings of the installed bundle first, then the application's
    /// cache folder and the update framework's cache inside it; one per path.
    [[nodiscard]] std::vector<VarnRollbackVersion> rollbackCandidates(std::string_view appID) const;
    /// Puts the candidate whose version or bundle path is `toVersion` in place of the
    /// installed bundle, which is kept beside it as "<path>.pre-rollback-<seconds>". The
    /// candidate is copied beside the bundle (modes kept) and flushed, then exchanged for
    /// it as every installed tree is replaced (VarnCoreKit::InstallDestination): a failure
    /// or a kill at any moment leaves the whole installed bundle or the whole candidate.
    [[nodiscard]] VarnLifecycleResult rollback(std::string_view appID, const std::string& toVersion) const;
    /// Updates every application with an update (or, with `onlyIDs`, those of the ids
    /// that have an update or can be updated), one after another.
    [[nodiscard]] std::vector<VarnLifecycleResult> updateAll(const std::string& config,
                                                             const std::optional<std::vector<std::string>>& onlyIDs =
                                                                 std::nullopt) const;
    /// Starts the installed application (a new instance) through the workspace.
    [[nodiscard]] VarnLifecycleResult open(std::string_view id) const;
    /// Shows the installed bundle's folder through the workspace.
    [[nodiscard]] VarnLifecycleResult reveal(std::string_view id) const;

    /// The login-shell command text of a build-tool install: the root exported as
    /// TARKO_APP_MONO_ROOT, then the tool with "install", the folder and the configuration,
    /// every value single-quoted.
    [[nodiscard]] static std::string loginShellCommand(std::string_view root, std::string_view tool,
                                                       std::string_view folder, std::string_view config);
    /// An install's result as update gives it: action "update" and, when it succeeded,
    /// every install-done text of the message replaced by the updated word.
    [[nodiscard]] static VarnLifecycleResult wordedAsUpdate(VarnLifecycleResult installResult);

private:
    struct RawInstall {
        bool ok = false;
        std::string message;
        std::string log;
    };

    [[nodiscard]] RawInstall runInstall(const std::string& directory, const std::string& appDirName,
                                        const std::string& config) const;
    [[nodiscard]] std::optional<std::string> installedBundlePath(const VarnLibraryApp& app) const;

    CommandKit::CommandRunning& m_runner;
    LibraryCatalog m_catalog;
    PathLookup m_pathLookup;
    PlatformKit::Workspace& m_workspace;
    std::string m_ordwinAppBinary;
    std::function<void(VarnCoreKit::InstallStep)> m_stepHook{};
    std::string m_supportFolder = VarnCoreKit::AppPaths::support();
};

}  // namespace DorvaleCore
