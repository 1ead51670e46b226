/*
 * Puts the stores, the software library, the app lifecycle and the pre-ship checks behind one
 * object rooted at a home folder. The constructor takes the parts a caller lends and builds the
 * others itself, after settling what interrupted changes left in the support folder. Status joins
 * the account and library state, and the doctor starts from that status and adds findings. When
 * the support folder is refused, construction still succeeds, and the error comes later from the
 * methods that need the software service.
 */
#include "DorvaleCore/DorvaleService.h"

#include "DorvaleCore/DorvaleDoctorIssue.h"
#include "DorvaleCore/DorvalePaths.h"
#include "DorvaleCore/PreShipValidation.h"
#include "DorvaleCore/RefusalText.h"
#include "DorvaleCore/VarnEndpoint.h"

#include "VarnCoreKit/CredentialStore.h"
#include "VarnCoreKit/FolderStore.h"
#include "VarnCoreKit/InstallationStore.h"
#include "VarnCoreKit/PendingChanges.h"

#include "AppPathsKit/DurableAppLayout.h"

#include "AppScanKit/AppScan.h"

#include "CommandKit/ProcessCommandRunner.h"
#include "CommandKit/ProcessWorkspace.h"

#include "InteropKit/DependencyProbe.h"

#include "KeychainKit/SecretServiceBackend.h"

#include "LocalizationKit/CLILocalization.h"

#include "PlatformKit/Environment.h"
#include "PlatformKit/FileSystem.h"
#include "PlatformKit/StandardStreams.h"
#include "PlatformKit/Text.h"

#include <algorithm>
#include <iostream>

using namespace DorvaleCore;
using LocalizationKit::CLILocalization::format;
using LocalizationKit::CLILocalization::string;

namespace {

// Repeats the raw names of DorvaleSection by hand, so a new section has to be added here as well
// to appear in the status.
const std::vector<std::string> sectionNames = {"account", "apps", "store", "updates"};

// Only builds the path under the home's "Library/Application Support/Varn"; the constructor is
// what creates the folder.
std::string supportFile(const std::string& home, std::string_view name)
{
    return PlatformKit::appendingPathComponent(
        PlatformKit::appendingPathComponent(PlatformKit::appendingPathComponent(home, "Library/Application Support"),
                                            "Varn"),
        name);
}

// Stands in when the caller lends no process runner: it starts nothing and answers 127, the code
// shells use for a command that was not found.
CommandKit::CommandResult noRunner(const std::string&, const std::vector<std::string>&)
{
    return CommandKit::CommandResult{"", "no runner", 127};
}

}  // namespace

// Only a signed-out session is a warning, which is enough to make the doctor's report not ok
// outside developer mode. An unknown state stays informational, so not being able to tell does not
// count against the report.
DorvaleDoctorIssue DorvaleService::accountSessionIssue(const VarnAccountStatus& account)
{
    switch (account.session) {
    case VarnAccountSessionState::signedOut:
        return {"account-session", "warn", string("DorvaleService.message-4")};
    case VarnAccountSessionState::signedIn:
        return {"account-session", "info", format("DorvaleService.message-3", {account.accountLabel.value_or("?")})};
    case VarnAccountSessionState::unknown:
        return {"account-session", "info", string("DorvaleService.message-5")};
    }
    return {"account-session", "info", string("DorvaleService.message-5")};
}

/// What the facade builds itself when the caller lends nothing; services after the
/// stores they refer to, so they go first.
struct DorvaleService::Owned {
    // Each member stays empty until the constructor needs it and is emplaced at most once, so the
    // pointers and references taken into it remain valid.
    std::optional<VarnCoreKit::CredentialStore> credentials;
    std::optional<VarnCoreKit::FolderStore> folders;
    std::optional<VarnCoreKit::InstallationStore> installations;
    std::optional<CommandKit::ProcessWorkspace> workspace;
    std::optional<CommandKit::ProcessCommandRunner> runner;
    std::optional<SoftwareLibraryService> software;
    std::optional<AppLifecycleService> lifecycle;
};

DorvaleService::DorvaleService(std::string home)
    : DorvaleService(std::move(home), Parts{})
{
}

// Members are initialised in the order the class declares them, whatever the order of this list:
// m_home has to come before m_defaults, and both before m_catalog, which use them. The lookups,
// the catalog and the process runner are moved in, but a workspace, keychain, software service or
// lifecycle is kept as a pointer and must outlive this object.
DorvaleService::DorvaleService(std::string home, Parts parts)
    : m_home(std::move(home))
    , m_defaults(std::make_unique<PlatformKit::UserDefaults>(
          PlatformKit::UserDefaults::standardDomain, PlatformKit::appendingPathComponent(m_home, "Library/Preferences")))
    , m_owned(std::make_unique<Owned>())
    , m_pathExists(parts.pathExists ? std::move(parts.pathExists) : PathExists(&PlatformKit::pathExists))
    , m_pathLookup(parts.pathLookup ? std::move(parts.pathLookup)
                                    : PathLookup([](const std::string& name) { return DorvalePaths::lookupCLI(name); }))
    , m_catalog(parts.catalog ? std::move(*parts.catalog)
                              : LibraryCatalog(std::nullopt,
                                               parts.installRoots ? std::move(*parts.installRoots)
                                                                  : std::vector<std::string>{
                                                   std::string(DorvalePaths::applicationsDirectory),
                                                   PlatformKit::appendingPathComponent(m_home, "Applications")},
                                               [defaults = m_defaults.get()] {
                                                   // The captured pointer is to the heap object that
                                                   // m_defaults owns, so the root is looked up in the
                                                   // preferences of the given home and not in those of
                                                   // the standard one.
                                                   return DorvalePaths::resolvedMonorepoRoot(*defaults);
                                               }))
    , m_processRunner(parts.processRunner ? std::move(parts.processRunner) : ProcessRunner(&noRunner))
{
    // Settled first because the software service and the lifecycle built below both take it.
    PlatformKit::Workspace* workspace = parts.workspace;
    if (!workspace) {
        workspace = &m_owned->workspace.emplace();
    }
    m_workspace = workspace;
    m_keychain = parts.keychain ? parts.keychain : &KeychainKit::SecretServiceBackend::shared();
    m_software = parts.software;
    // With a lent software service the support folder is neither created nor settled here, and no
    // refusal can be recorded.
    if (!m_software) {
        // Private from the start whatever the umask: changes note themselves there, and
        // every command acts on those notes.
        const std::string support = PlatformKit::deletingLastPathComponent(supportFile(m_home, "folders.json"));
        // The folder check comes first in the same block, so when it throws, the settling step is
        // skipped and nothing in the folder is acted on.
        try {
            PlatformKit::ensureOwnFolder(support, 0700, PlatformKit::OtherOwner::refused);
            // What a killed change left is put right before any store here is read, so
            // every command that reads them sees the record and the tree agree. The
            // commands that scan installs sweep the rest when they look.
            VarnCoreKit::PendingChanges::settle(support, nullptr, VarnCoreKit::PendingChanges::Reach::supportFolder);
        } catch (const PlatformKit::FileError& error) {
            // Any other file error costs only a warning, and the stores are still built below. A
            // refusal is kept for later instead of printed.
            if (error.kind() != PlatformKit::FileError::Kind::refused) {
                std::cerr << PlatformKit::visibleControlCharactersOnOneLine(std::string("warning: ") + error.what())
                          << '\n';
            } else {
                // Another user could have put anything there: no store is built on it, so
                // nothing in it is read and no vault or store is asked for what it names.
                m_supportRefusal = PlatformKit::visibleControlCharactersOnOneLine(error.what());
                // The reason is kept only if the error has one; the text saved above is there for
                // every refusal.
                if (const PlatformKit::FileError::Refusal* why = error.refusal()) {
                    m_supportRefusalReason = *why;
                }
            }
        }
    }
    // After a refusal m_software stays null, which is the state that software() turns into an
    // error.
    if (!m_software && !m_supportRefusal) {
        auto& credentials = m_owned->credentials.emplace(supportFile(m_home, "credentials.env"));
        auto& folders = m_owned->folders.emplace(supportFile(m_home, "folders.json"));
        auto& installations = m_owned->installations.emplace(supportFile(m_home, "installations.json"));
        m_software = &m_owned->software.emplace(credentials, folders, installations, *m_keychain, *workspace);
    }
    // Built even after a refusal, since it does not depend on the stores; libraryStatus goes
    // through it and not through software().
    m_lifecycle = parts.lifecycle;
    if (!m_lifecycle) {
        m_lifecycle = &m_owned->lifecycle.emplace(m_owned->runner.emplace(), m_catalog, m_pathLookup, *workspace);
    }
}

// Defined here because Owned is complete only in this file, and unique_ptr needs the complete type
// to delete it.
DorvaleService::~DorvaleService() = default;

// The constructor leaves either a service or a refusal text, so the text is there whenever the
// pointer is null. Each call throws a new error with that text.
SoftwareLibraryService& DorvaleService::software() const
{
    if (!m_software) {
        throw PlatformKit::FileError(*m_supportRefusal, PlatformKit::FileError::Kind::refused);
    }
    return *m_software;
}

// Worked out on the first call and kept for the life of the process, so a later change to the
// environment has no effect. Without an override the production address is used.
const std::string& DorvaleService::defaultSignInURL()
{
    static const std::string url = VarnEndpoint::override(PlatformKit::currentEnvironment())
                                       .value_or(std::string(VarnEndpoint::production()));
    return url;
}

// Braced members are evaluated from left to right, so a refused support folder throws from
// accountStatus before the library is listed.
DorvaleStatus DorvaleService::status() const
{
    return DorvaleStatus{std::string(phase), std::string(productName), accountStatus(), libraryStatus(), sectionNames};
}

// A preference that was never set counts as off.
bool DorvaleService::developerMode() const
{
    return m_defaults->boolean(std::string(developerToolsKey)).value_or(false);
}

// Takes the status once and draws the account and library findings from that copy, so the report
// agrees with itself. Outside developer mode it returns early with general hints; in developer
// mode it goes on to the repository, the tools and the update pipeline. An error from status, such
// as a refused support folder, passes through and no report is made.
DorvaleDoctorReport DorvaleService::doctor() const
{
    DorvaleDoctorReport report;
    report.phase = std::string(phase);
    report.status = status();
    std::vector<DorvaleDoctorIssue>& issues = report.issues;
    issues.push_back({"product", "info", format("DorvaleService.message", {std::string(productName), std::string(phase)})});
    issues.push_back({"software-ssot", "info", string("DorvaleService.message-2")});
    issues.push_back(accountSessionIssue(report.status.account));
    // Where others could rename any file of ours to a leftover's name, the sweep leaves the
    // temporary folder alone; the other commands stay quiet about it, the doctor says why.
    if (const std::optional<PlatformKit::FileError::Refusal> refused
        = VarnCoreKit::PendingChanges::temporaryFolderRefusal()) {
        const std::string why = RefusalText::text(*refused, [](const std::string& key) { return string(key); });
        issues.push_back({"temporary-folder", "warn", format("FileError.refused.not_swept", {why})});
    }

    if (!developerMode()) {
        issues.push_back({"buyer-path", "info", string("DorvaleService.message-11")});
        issues.push_back({"update-pipeline", "info", string("DorvaleService.message-12")});
        issues.push_back({"dev-tools-hint", "info", string("DorvaleService.message-13")});
        // One warning is enough: a signed-out account makes the report not ok even if all the
        // other findings are informational.
        report.ok = std::none_of(issues.begin(), issues.end(), [](const DorvaleDoctorIssue& issue) {
            return issue.severity == "warn" || issue.severity == "error";
        });
        return report;
    }

    const VarnLibraryStatus& library = report.status.library;
    if (library.repoRoot) {
        issues.push_back({"fleet-repo", "info", format("DorvaleService.message-6", {*library.repoRoot})});
    }
    issues.push_back({"fleet-library", "info", "fleet " + library.summaryLine()});
    // Looked up on disk only: the doctor never runs a tool to see whether it is there.
    const InteropKit::DependencyProbe tools(std::nullopt, "/opt/homebrew");
    const InteropKit::DependencyProbe::Report toolReport = tools.probe(PreShipValidation::toolDependencies());
    for (const auto& finding : toolReport.findings) {
        if (!finding.ok) {
            // A missing required tool is a warning and a missing recommended one is only
            // information; tools that were found add no finding.
            issues.push_back({"dep-" + finding.id, finding.required ? "warn" : "info",
                              format("DorvaleService.message-7",
                                     {string(finding.required ? "common.required" : "common.recommended"),
                                      finding.ref, finding.detail})});
        }
    }
    // Probed apart from the tools above, so that what is missing here is reported as information
    // and stays out of the ok flag.
    const InteropKit::DependencyProbe pipeline(std::nullopt, "/opt/homebrew");
    for (const auto& finding : pipeline.probe(PreShipValidation::updatePipelineDependencies()).findings) {
        if (!finding.ok) {
            issues.push_back({"pipeline-" + finding.id, "info",
                              format("DorvaleService.message-8", {finding.ref, finding.detail})});
        }
    }
    issues.push_back({"update-pipeline", "info", string("DorvaleService.message-9")});
    issues.push_back({"pre-ship-hint", "info", string("DorvaleService.message-10")});
    // In developer mode the tool probe alone sets the flag; the warnings pushed earlier remain in
    // the list but are not counted.
    report.ok = toolReport.ok();
    return report;
}

std::string DorvaleService::statusLine() const
{
    return "Dorvale phase=hub-ia-v1 " + accountStatus().summaryLine();
}

VarnAccountStatus DorvaleService::accountStatus() const
{
    return software().accountStatus();
}

std::string DorvaleService::signInURL() const
{
    return accountStatus().signInURL;
}

VarnLibraryStatus DorvaleService::libraryStatus() const
{
    return m_lifecycle->list();
}

// A blank path is ignored and the remembered root stays, so this cannot be used to clear it. A
// file error while saving becomes a warning on standard error, and the caller is not told.
void DorvaleService::setMonorepoRoot(std::string_view path) const
{
    const std::string trimmed = PlatformKit::trimWhitespaceAndNewlines(path);
    if (trimmed.empty()) {
        return;
    }
    try {
        AppScanKit::AppScan::setMonorepoRoot(trimmed, *m_defaults);
    } catch (const PlatformKit::FileError& error) {
        PlatformKit::writeToStandardError(PlatformKit::visibleControlCharactersOnOneLine(
                                              std::string("warning: cannot remember the monorepo root: ") + error.what())
                                          + "\n");
    }
}

// A root forced on the catalog comes before the one resolved from the preferences.
std::optional<std::string> DorvaleService::monorepoRoot() const
{
    if (m_catalog.forcedRoot()) {
        return m_catalog.forcedRoot();
    }
    return DorvalePaths::resolvedMonorepoRoot(*m_defaults);
}

// Passes the root on as it is, even when none was found. Commands go through m_processRunner,
// which by default is noRunner.
PreShipValidationReport DorvaleService::preShipValidation() const
{
    const PreShipValidationService validation(m_pathLookup, m_processRunner);
    return validation.run(monorepoRoot());
}

// Runs a whole validation first, because the install step works from that report. With the default
// runner no command is started through it: each one is answered with 127.
std::vector<std::string> DorvaleService::installValidationDependencies() const
{
    const PreShipValidationReport report = preShipValidation();
    const PreShipValidationService validation(m_pathLookup, m_processRunner);
    return validation.installMissingDependencies(report);
}

// The database path is worked out from m_home on each call, as the constructor does for the store
// files.
void DorvaleService::ensureDurableStore() const
{
    AppPathsKit::DurableAppLayout::ensureDatabase(AppPathsKit::DurableAppLayout::sqliteURL(durableSlug, m_home));
}
