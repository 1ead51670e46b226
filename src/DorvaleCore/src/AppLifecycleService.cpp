/*
 * Runs lifecycle operations on fleet apps, where an operation on one app looks its id up again in
 * the catalog and reports expected failures as a result with ok false. Installing hands over to an
 * external build tool through a chain of fallbacks, and updating is the same install with its
 * message reworded. The batch calls and updateAll loop over the single operations. Rollback
 * chooses among bundles found on disk and swaps one in through a staged copy. Listing and rollback
 * searches first settle pending changes in the support folder, so they look at the fleet after an
 * interrupted replacement has been dealt with.
 */
#include "DorvaleCore/AppLifecycleService.h"

#include "AppScanKit/AppScan.h"
#include "InteropKit/FennexFramework.h"
#include "VarnCoreKit/DiskFlush.h"
#include "VarnCoreKit/InstallDestination.h"
#include "VarnCoreKit/PendingChanges.h"
#include "LocalizationKit/CLILocalization.h"
#include "PlatformKit/Dates.h"
#include "PlatformKit/FileStatus.h"
#include "PlatformKit/Environment.h"
#include "PlatformKit/FileOperations.h"
#include "PlatformKit/FileSystem.h"
#include "PlatformKit/SystemError.h"
#include "PlatformKit/Text.h"
#include "PlatformKit/Unicode.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <set>
#include <system_error>

using namespace DorvaleCore;

namespace fs = std::filesystem;
using LocalizationKit::CLILocalization::format;
using LocalizationKit::CLILocalization::string;

namespace {

constexpr std::string_view buildToolName = "ordwin";
// uninstall refuses a bundle whose path contains this name, which keeps the hub from removing
// itself.
constexpr std::string_view hubBundleName = "Dorvale.app";
// Added on top of the limit, so a cut log is longer than logTruncateLimit by this marker.
constexpr std::string_view truncatedMarker = "\n…(truncated)";

// The log stays empty, because the callers use this for outcomes that have no tool output to show.
VarnLifecycleResult refusal(std::string action, std::string_view appID, std::string message)
{
    return {.ok = false, .action = std::move(action), .appID = std::string(appID), .message = std::move(message), .log = {}};
}

VarnLifecycleResult notFound(std::string action, std::string_view appID)
{
    return refusal(std::move(action), appID, string("AppLifecycleService.message"));
}

// Counts graphemes rather than bytes, so the cut cannot fall inside a multi-byte or combined
// character. A log of exactly the limit comes back unchanged.
std::string truncatedLog(std::string log)
{
    if (PlatformKit::graphemeCount(log) <= DorvalePaths::logTruncateLimit) {
        return log;
    }
    return PlatformKit::graphemePrefix(log, DorvalePaths::logTruncateLimit) + std::string(truncatedMarker);
}

// A bundle identifier names a folder below the caches; one that could climb out is none.
bool isPlainFolderName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// Rollback searches pass the bundle's own name as the fallback, so a candidate without a readable
// version in its Info.plist is still listed and can be chosen by that name.
std::string bundleVersion(const std::string& bundlePath, const std::string& fallback)
{
    return AppScanKit::AppScan::string("CFBundleShortVersionString", bundlePath + "/Contents/Info.plist")
        .value_or(fallback);
}

}  // namespace

AppLifecycleService::AppLifecycleService(CommandKit::CommandRunning& runner, LibraryCatalog catalog,
                                         PathLookup pathLookup, PlatformKit::Workspace& workspace,
                                         std::string ordwinAppBinary)
    : m_runner(runner)
    , m_catalog(std::move(catalog))
    , m_pathLookup(std::move(pathLookup))
    , m_workspace(workspace)
    , m_ordwinAppBinary(std::move(ordwinAppBinary))
{
}

std::optional<VarnLibraryApp> AppLifecycleService::resolve(std::string_view id) const
{
    return m_catalog.discover(id);
}

VarnLibraryStatus AppLifecycleService::list() const
{
    // A bundle a killed replacement left moved aside is back before the fleet is looked at.
    VarnCoreKit::PendingChanges::settle(m_supportFolder);
    VarnLibraryStatus status;
    status.apps = m_catalog.discover();
    status.repoRoot = m_catalog.repoRoot();
    // Tells the reader of the list whether a repository root was found; without one the list is
    // labelled as covering installed apps only.
    status.catalogSource = status.repoRoot ? "monorepo+local" : "installed-only";
    return status;
}

// The checks run from unknown to not entitled to not installable, and each returns before the
// build tool is started. Refusals carry the id as the caller gave it, while a finished attempt
// carries the catalog's id.
VarnLifecycleResult AppLifecycleService::install(std::string_view id, const std::string& config) const
{
    const auto app = m_catalog.discover(id);
    if (!app) {
        return notFound("install", id);
    }
    if (!app->entitled) {
        return refusal("install", id, string("AppLifecycleService.message-2"));
    }
    // The source directory is tested here because runInstall receives it dereferenced below.
    if (!app->installable || !app->sourceDirectory) {
        return refusal("install", id, string("AppLifecycleService.message-3"));
    }
    RawInstall raw = runInstall(*app->sourceDirectory, app->id, config);
    // Only a success gets the message with the display name; a failure passes on the message from
    // runInstall.
    return {
        .ok = raw.ok,
        .action = "install",
        .appID = app->id,
        .message = raw.ok ? format("AppLifecycleService.message-4", {app->displayName}) : std::move(raw.message),
        .log = truncatedLog(std::move(raw.log)),
    };
}

// Does not ask whether an update exists: a current app is simply installed again. updateAll does
// that selection itself.
VarnLifecycleResult AppLifecycleService::update(std::string_view id, const std::string& config) const
{
    return wordedAsUpdate(install(id, config));
}

std::vector<VarnLifecycleResult> AppLifecycleService::batchInstall(const std::vector<std::string>& appIDs,
                                                                   const std::string& config) const
{
    // An empty request still yields one successful entry with the id "*", so the caller has a
    // message to show.
    if (appIDs.empty()) {
        return {{.ok = true, .action = "batch-install", .appID = "*", .message = string("AppLifecycleService.message-5"), .log = {}}};
    }
    std::vector<VarnLifecycleResult> results;
    // Apps are handled one after the other and a failure does not stop the rest. Results keep the
    // order of the ids, so entry i belongs to id i, and a repeated id is installed again.
    for (const std::string& id : appIDs) {
        results.push_back(install(id, config));
    }
    return results;
}

std::vector<VarnLifecycleResult> AppLifecycleService::batchUninstall(const std::vector<std::string>& appIDs,
                                                                     bool trash) const
{
    if (appIDs.empty()) {
        return {{.ok = true, .action = "batch-uninstall", .appID = "*", .message = string("AppLifecycleService.message-5"), .log = {}}};
    }
    std::vector<VarnLifecycleResult> results;
    for (const std::string& id : appIDs) {
        results.push_back(uninstall(id, trash));
    }
    return results;
}

VarnLifecycleResult AppLifecycleService::uninstall(std::string_view id, bool trash) const
{
    const auto app = m_catalog.discover(id);
    if (!app) {
        return notFound("uninstall", id);
    }
    const auto path = installedBundlePath(*app);
    if (!path) {
        return refusal("uninstall", app->id, string("AppLifecycleService.message-10"));
    }
    // The name is searched in the whole path, so a bundle nested inside the hub's own bundle is
    // refused as well.
    if (path->find(hubBundleName) != std::string::npos) {
        return refusal("uninstall", app->id, string("AppLifecycleService.message-11"));
    }
    // Only FileError becomes a refusal here; another kind of exception leaves this method. On
    // success both branches put the affected path in the log.
    try {
        if (trash) {
            // GIO does not say where the item went in the Trash: the log is the moved path.
            PlatformKit::trashItem(*path);
            return {.ok = true, .action = "uninstall", .appID = app->id,
                    .message = format("AppLifecycleService.message-12", {*path}), .log = *path};
        }
        PlatformKit::removeItem(*path);
        return {.ok = true, .action = "uninstall", .appID = app->id,
                .message = format("AppLifecycleService.message-14", {*path}), .log = *path};
    } catch (const PlatformKit::FileError& error) {
        return refusal("uninstall", app->id,
                       format(trash ? "AppLifecycleService.message-13" : "AppLifecycleService.message-15", {error.what()}));
    }
}

// Collects siblings of the installed bundle first and cached bundles second. The order matters,
// because rollback takes the first candidate that matches. Nothing is sorted by version, and an
// unknown app gives an empty list.
std::vector<VarnRollbackVersion> AppLifecycleService::rollbackCandidates(std::string_view appID) const
{
    VarnCoreKit::PendingChanges::settle(m_supportFolder);
    const auto app = m_catalog.discover(appID);
    if (!app) {
        return {};
    }
    // Keyed by path, so a bundle reached twice keeps its first entry. This does happen below: the
    // framework cache lies inside the app cache, and the recursive walk of the outer folder
    // already visits it.
    std::set<std::string> seen;
    std::vector<VarnRollbackVersion> candidates;
    const auto add = [&](std::string version, const std::string& path, const char* source) {
        if (seen.insert(path).second) {
            candidates.push_back({.version = std::move(version), .bundlePath = path, .source = source});
        }
    };

    // Without an install path the sibling search must be skipped: there is no parent folder to
    // read, and an empty prefix would match every name.
    const std::string bundleName = app->installPath ? PlatformKit::lastPathComponent(*app->installPath) : "";
    if (!bundleName.empty()) {
        const std::string parent = PlatformKit::deletingLastPathComponent(*app->installPath);
        std::error_code error;
        std::vector<std::string> names;
        fs::directory_iterator it(parent, error);
        for (; !error && it != fs::directory_iterator(); it.increment(error)) {
            names.push_back(it->path().filename().string());
        }
        // Names are gathered before use so that a listing that breaks off midway is dropped whole.
        // The failure is only a warning, and the cache search below still runs.
        if (error) {
            std::cerr << format("AppLifecycleService.fputs", {PlatformKit::visibleControlCharactersOnOneLine(parent),
                                                              PlatformKit::errnoText(error.value())});
            names.clear();
        }
        for (const std::string& name : names) {
            // The installed bundle itself is no candidate. With "Foo.app" installed, "Foo.app.bak"
            // passes this test and the next, while "Bar.app" stops here.
            if (!name.starts_with(bundleName) || name == bundleName) {
                continue;
            }
            const std::string path = PlatformKit::appendingPathComponent(parent, name);
            if (path.ends_with(".app") || name.find(".bak") != std::string::npos
                || name.find(".old") != std::string::npos) {
                add(bundleVersion(path, name), path, "sibling");
            }
        }
    }

    // The identifier becomes part of a path, so the cache search is left out when it is absent or
    // not a plain folder name.
    if (app->bundleIdentifier && isPlainFolderName(*app->bundleIdentifier)) {
        const std::string appCache = PlatformKit::homeDirectory() + "/Library/Caches/" + *app->bundleIdentifier;
        const std::string frameworkCache = appCache + "/" + std::string(InteropKit::FennexFramework::bundleIdentifier);
        for (const std::string& folder : {appCache, frameworkCache}) {
            std::error_code error;
            fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
            // A missing or unreadable cache folder ends its walk without a warning, and candidates
            // found before the error stay in the list.
            for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
                // The relative path keeps the folders above a nested bundle. For "1.2/Foo.app" it
                // also serves as the fallback version, which tells equally named bundles apart.
                const std::string relative = it->path().lexically_relative(folder).string();
                if (!relative.ends_with(".app")) {
                    continue;
                }
                const std::string path = PlatformKit::appendingPathComponent(folder, relative);
                if (PlatformKit::isDirectory(path)) {
                    add(bundleVersion(path, relative), path, "fennex-cache");
                }
            }
        }
    }
    return candidates;
}

// toVersion may be a version or a bundle path. When several candidates share a version the first
// one found wins, so a path is the exact way to choose.
VarnLifecycleResult AppLifecycleService::rollback(std::string_view appID, const std::string& toVersion) const
{
    const auto candidates = rollbackCandidates(appID);
    const auto candidate = std::find_if(candidates.begin(), candidates.end(), [&](const VarnRollbackVersion& c) {
        return c.version == toVersion || c.bundlePath == toVersion;
    });
    if (candidate == candidates.end()) {
        return refusal("rollback", appID, format("AppLifecycleService.message-6", {toVersion}));
    }
    const auto app = m_catalog.discover(appID);
    // This can fail even though a candidate was found: cached bundles are listed for an app that
    // has no install path, and then there is no place to restore to.
    if (!app || !app->installPath) {
        return refusal("rollback", appID, string("AppLifecycleService.message-7"));
    }
    const std::string& installPath = *app->installPath;
    const auto seconds = static_cast<std::int64_t>(std::floor(PlatformKit::unixSeconds(PlatformKit::now())));

    try {
        VarnCoreKit::InstallDestination held(m_supportFolder, installPath);
        // Two rollbacks in one second (or one after the recovery of a killed one) would
        // name the same kept bundle; the later one takes a numbered name instead of failing.
        std::string backup = installPath + ".pre-rollback-" + std::to_string(seconds);
        // For second 100 the names tried are "Foo.app.pre-rollback-100", then "-100-2", then
        // "-100-3", until one is free.
        for (int number = 2; PlatformKit::linkStatus(backup); ++number) {
            backup = installPath + ".pre-rollback-" + std::to_string(seconds) + "-" + std::to_string(number);
        }
        // The candidate is copied to a staging path first, so a copy that fails leaves the
        // installed bundle untouched.
        const std::string staged = held.stagingPath();
        try {
            if (m_stepHook) {
                m_stepHook(VarnCoreKit::InstallStep::unpacking);  // the copy is this road's staging
            }
            PlatformKit::copyItem(candidate->bundlePath, staged);
            // The flush stands before the replacement so that the new bundle's data is sent to
            // disk before the old one gives way.
            VarnCoreKit::DiskFlush::fileSystemOf(staged);
        } catch (...) {
            // The half-made copy is removed with an error code instead of an exception, so the
            // original failure is the one that reaches the refusal below.
            std::error_code ignored;
            PlatformKit::removeTree(staged, ignored);
            throw;
        }
        VarnCoreKit::InstallDestination::Change change;
        // The old bundle is kept only if something is at the install path; otherwise there is
        // nothing to move aside.
        if (PlatformKit::linkStatus(installPath)) {
            change.keepOldAs = backup;
        }
        held.replace(staged, change, m_stepHook);
    } catch (const std::exception& error) {
        // Failures from naming, copying or replacing all end here, and the exception's own text
        // becomes the user's message.
        return refusal("rollback", appID, error.what());
    }
    return {.ok = true, .action = "rollback", .appID = std::string(appID),
            .message = format("AppLifecycleService.message-8", {candidate->version, installPath}),
            .log = candidate->bundlePath};
}

// Without onlyIDs, apps with updateAvailable are chosen. With it, a named app also qualifies
// through canUpdate(). An empty list therefore selects nothing, and an id the fleet does not know
// produces no entry of its own.
std::vector<VarnLifecycleResult> AppLifecycleService::updateAll(const std::string& config,
                                                                const std::optional<std::vector<std::string>>& onlyIDs) const
{
    std::vector<VarnLifecycleResult> results;
    // The loop binds to a member of the temporary status, which keeps the whole status alive until
    // the loop ends.
    for (const VarnLibraryApp& app : list().apps) {
        const bool selected = onlyIDs
            ? std::find(onlyIDs->begin(), onlyIDs->end(), app.id) != onlyIDs->end()
                && (app.updateAvailable || app.canUpdate())
            : app.updateAvailable;
        if (selected) {
            results.push_back(wordedAsUpdate(install(app.id, config)));
        }
    }
    if (results.empty()) {
        results.push_back({.ok = true, .action = "update-all", .appID = "*",
                           .message = string("AppLifecycleService.message-9"), .log = {}});
    }
    return results;
}

VarnLifecycleResult AppLifecycleService::open(std::string_view id) const
{
    const auto app = m_catalog.discover(id);
    if (!app) {
        return notFound("open", id);
    }
    const auto path = installedBundlePath(*app);
    if (!path) {
        return refusal("open", app->id, string("AppLifecycleService.message-16"));
    }
    try {
        // A bundle is started from its own executable, detached: always a new instance.
        m_workspace.open(*path, std::nullopt);
    } catch (const PlatformKit::WorkspaceError& error) {
        // An error without text gets a general message, so the user does not see an empty line.
        const std::string text = error.what();
        return refusal("open", app->id, text.empty() ? string("AppLifecycleService.label-2") : text);
    }
    return {.ok = true, .action = "open", .appID = app->id,
            .message = format("AppLifecycleService.string", {*path}), .log = {}};
}

VarnLifecycleResult AppLifecycleService::reveal(std::string_view id) const
{
    const auto app = m_catalog.discover(id);
    if (!app) {
        return notFound("reveal", id);
    }
    const auto path = installedBundlePath(*app);
    if (!path) {
        return refusal("reveal", app->id, string("AppLifecycleService.message-10"));
    }
    try {
        // Revealing opens the folder that holds the bundle.
        m_workspace.open(PlatformKit::deletingLastPathComponent(*path), std::nullopt);
    } catch (const PlatformKit::WorkspaceError& error) {
        // Unlike open, this shows a fixed message and puts the error's text in the log.
        return {.ok = false, .action = "reveal", .appID = app->id,
                .message = string("AppLifecycleService.label-3"), .log = error.what()};
    }
    return {.ok = true, .action = "reveal", .appID = app->id, .message = "Finder: " + *path, .log = {}};
}

// Turns an install result into an update result by changing the action and, on success, each
// occurrence of the localized "installed" phrase. A failure keeps its message as it is.
VarnLifecycleResult AppLifecycleService::wordedAsUpdate(VarnLifecycleResult result)
{
    result.action = "update";
    if (!result.ok) {
        return result;
    }
    const std::string installed = string("common.installDone");
    const std::string updated = string("AppLifecycleService.label");
    // An empty search phrase would be found at every position and the loop below would not end.
    if (installed.empty()) {
        return result;
    }
    // The search resumes behind the inserted text, so an update phrase that contains the install
    // phrase is not replaced again.
    for (auto at = result.message.find(installed); at != std::string::npos;
         at = result.message.find(installed, at + updated.size())) {
        result.message.replace(at, installed.size(), updated);
    }
    return result;
}

// Every value is quoted separately, so a space or quote in a path stays within one shell word. The
// root is exported first so that the tool, started in the same shell, inherits it.
std::string AppLifecycleService::loginShellCommand(std::string_view root, std::string_view tool,
                                                   std::string_view folder, std::string_view config)
{
    return "export TARKO_APP_MONO_ROOT=" + PlatformKit::shellQuoted(root) + "; " + PlatformKit::shellQuoted(tool)
        + " install " + PlatformKit::shellQuoted(folder) + " " + PlatformKit::shellQuoted(config);
}

// Tries up to three ways and returns the first success: the looked-up tool run directly, the same
// tool through a login shell, then the configured binary through a login shell.
AppLifecycleService::RawInstall AppLifecycleService::runInstall(const std::string& directory,
                                                                const std::string& appDirName,
                                                                const std::string& config) const
{
    // Without a known repository root, the folder two levels above the source is used:
    // "/w/apps/foo" gives "/w". Only the shell commands receive this value; the direct run does
    // not.
    const std::string root = m_catalog.repoRoot().value_or(
        PlatformKit::deletingLastPathComponent(PlatformKit::deletingLastPathComponent(directory)));
    const auto attempt = [&](const std::string& executable, const std::vector<std::string>& arguments)
        -> std::optional<RawInstall> {
        // The time limit is passed for each try, so one install may use it up to three times.
        const CommandKit::CommandResult result =
            m_runner.run(executable, arguments, DorvalePaths::installCommandTimeoutSeconds);
        if (!result.ok()) {
            return std::nullopt;  // a failed try's output is not shown
        }
        // Standard error follows all of standard output, so the log does not show how the two were
        // interleaved.
        return RawInstall{.ok = true, .message = {}, .log = result.stdout + result.stderr};
    };
    const std::string bash(DorvalePaths::bashBinary);

    if (const auto tool = m_pathLookup(std::string(buildToolName))) {
        if (auto done = attempt(*tool, {"install", appDirName, config})) {
            return std::move(*done);
        }
        // The login shell reads the user's profile, which can supply environment settings that the
        // direct run lacked.
        if (auto done = attempt(bash, {"-lc", loginShellCommand(root, *tool, appDirName, config)})) {
            return std::move(*done);
        }
    }
    if (PlatformKit::isExecutableFile(m_ordwinAppBinary)) {
        if (auto done = attempt(bash, {"-lc", loginShellCommand(root, m_ordwinAppBinary, appDirName, config)})) {
            return std::move(*done);
        }
    }
    return {.ok = false, .message = string("AppLifecycleService.message-17"), .log = {}};
}

// A path recorded in the catalog is returned without being checked on disk. Only without one are
// the install roots searched for the app's bundle names; callers turn an empty answer into a
// refusal.
std::optional<std::string> AppLifecycleService::installedBundlePath(const VarnLibraryApp& app) const
{
    if (app.installPath) {
        return app.installPath;
    }
    return AppScanKit::AppScan::installedBundlePath(app.bundleNames, m_catalog.installRoots());
}
