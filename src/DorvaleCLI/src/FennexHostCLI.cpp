/*
 * Lists outdated host applications and updates everything pending, applications first and store
 * products after them. A scan yields findings, the given installer replaces them one by one, and
 * then the store's rows are read and installed through the software service. One failed item does
 * not stop the rest; successes are counted against the items found, and the final status comes
 * from those counts. Output is flushed around each step, so progress shows before slow work
 * starts.
 */
#include "DorvaleCLI/FennexHostCLI.h"

#include "DorvaleCLI/CommandExit.h"
#include "DorvaleCLI/JSONOutput.h"
#include "DorvaleCLI/OptionParser.h"
#include "DorvaleCLI/Output.h"
#include "DorvaleCLI/RefusedFolders.h"

#include "VarnCoreKit/AppPaths.h"

#include "PlatformKit/Json.h"

using namespace DorvaleCLI;
using DorvaleCore::FennexHostOutdated::Finding;

// The fetcher is held by reference and must outlive this object; the folder and installer are its
// own.
FennexHostCLI::FennexHostCLI(std::string applicationsFolder,
                             const DorvaleCore::NativeFennexReceive::AppcastFetching& fetcher, Installer installer)
    : m_applicationsFolder(std::move(applicationsFolder))
    , m_fetcher(fetcher)
    , m_installer(std::move(installer))
{
}

// `update` is claimed only together with `--all`, so `software update 12` answers false and is
// left to the caller. So does an empty list, whose word becomes "list".
bool FennexHostCLI::handle(const std::vector<std::string>& rest, CLIServices& services) const
{
    const Subcommand sub = splitSubcommand(rest, "list");
    if (sub.word == "outdated") {
        outdated(sub.arguments);
        return true;
    }
    if (sub.word == "update" && containsArgument(rest, "--all")) {
        updateAll(rest, sub.arguments, services);
        return true;
    }
    return false;
}

void FennexHostCLI::outdated(const std::vector<std::string>& arguments) const
{
    const CLIOptions options = takeOptions(arguments, {"--json"});
    const std::vector<Finding> findings = DorvaleCore::FennexHostOutdated::scan(m_applicationsFolder, m_fetcher);
    if (options.json) {
        JSONOutput::printJSON(PlatformKit::encodeJsonArray(findings));
    } else {
        Output::printLine("software outdated=" + std::to_string(findings.size()));
        for (const Finding& finding : findings) {
            Output::printLine("  " + finding.name + " " + finding.installedBuild + " → " + finding.publishedBuild + " " +
                              finding.publishedShort);
        }
    }
    // Thrown after the output is complete, so a script gets the whole list along with status 1.
    // With no findings the command returns normally.
    if (!findings.empty()) {
        throw CommandExit::withStatus(exitFailure);
    }
}

void FennexHostCLI::updateAll(const std::vector<std::string>& rest, const std::vector<std::string>& arguments,
                              CLIServices& services) const
{
    (void)takeOptions(arguments, {"--json", "--all", "--dry-run"});
    // Options written before "update" count too: `software --dry-run update --all` must
    // not change anything.
    const bool dryRun = containsArgument(rest, "--dry-run");
    // The folders refused while looking are said with the store's, each once.
    std::vector<PlatformKit::FileError::Refusal> refusedFolders;
    const std::vector<Finding> findings = DorvaleCore::FennexHostOutdated::scan(
        m_applicationsFolder, m_fetcher, VarnCoreKit::AppPaths::support(), &refusedFolders);
    Output::printLine("software update --all fennex-host=" + std::to_string(findings.size()));
    Output::flush();
    // A dry run counts as zero replaced: with two findings it ends in "done fennex=0/2" and status
    // 1, which tells a caller that updates are pending.
    const std::size_t fennexOK = dryRun ? 0 : applyFennex(findings);
    applyStore(services, dryRun, fennexOK, findings.size(), std::move(refusedFolders));
}

// Returns how many applications were replaced; the caller compares this with the number found.
// With three findings and one failure it returns 2.
std::size_t FennexHostCLI::applyFennex(const std::vector<Finding>& findings) const
{
    std::size_t replaced = 0;
    for (std::size_t index = 0; index < findings.size(); ++index) {
        const Finding& finding = findings[index];
        Output::printLine("fennex " + std::to_string(index + 1) + "/" + std::to_string(findings.size()) + " " +
                          finding.name);
        Output::flush();
        // The catch sits inside the loop so that a failure is printed for its own application and
        // the next one still gets its turn.
        try {
            m_installer(finding);
            ++replaced;
            Output::printLine("ok fennex " + finding.bundleID);
        } catch (const std::exception& error) {
            Output::printLine("fail fennex " + finding.bundleID + ": " + error.what());
        }
        Output::flush();
    }
    return replaced;
}

void FennexHostCLI::applyStore(CLIServices& services, bool dryRun, std::size_t fennexOK, std::size_t fennexCount,
                               std::vector<PlatformKit::FileError::Refusal> refusedFolders) const
{
    const bool fennexFailed = fennexOK < fennexCount;
    const std::string fennex = "done fennex=" + std::to_string(fennexOK) + "/" + std::to_string(fennexCount);
    std::vector<DorvaleCore::SoftwareProductRow> rows;
    try {
        // The same list that the scan was given is passed on, so refusals from both readings can
        // be reported together.
        rows = services.software().softwareProducts({}, &refusedFolders);
    } catch (const std::exception& error) {
        // The exception skips the later warning, so the refusals are told here too.
        RefusedFolders::warn(refusedFolders);
        Output::printLine(fennex + " store=skipped " + error.what());
        // An unreadable store is not a failure by itself: 2/2 applications replaced returns
        // normally, 1/2 gives status 1.
        if (fennexFailed) {
            throw CommandExit::withStatus(exitFailure);
        }
        return;
    }
    // Nothing in a refused folder is updated: say so, as the list does, not pass it by.
    RefusedFolders::warn(refusedFolders);
    // From here on the row count is the number of pending updates, which the progress lines and
    // the final comparison rely on.
    std::erase_if(rows, [](const DorvaleCore::SoftwareProductRow& row) { return !row.updateAvailable(); });
    Output::printLine("software update --all store=" + std::to_string(rows.size()));
    Output::flush();
    std::size_t installed = 0;
    // A dry run skips the loop and leaves `installed` at 0, so one pending product is enough for
    // status 1.
    for (std::size_t index = 0; !dryRun && index < rows.size(); ++index) {
        const auto& row = rows[index];
        const std::string id = std::to_string(row.productId);
        Output::printLine("software update " + std::to_string(index + 1) + "/" + std::to_string(rows.size()) + " " + id +
                          " " + row.name);
        Output::flush();
        try {
            services.software().install(row.productId);
            ++installed;
            Output::printLine("ok update " + id + " " + row.name);
        } catch (const std::exception& error) {
            Output::printLine("fail update " + id + ": " + error.what());
        }
        Output::flush();
    }
    Output::printLine(fennex + " store=" + std::to_string(installed) + "/" + std::to_string(rows.size()));
    // Either part falling short fails the whole command: applications 2/2 with store 1/3 still
    // ends with status 1. With nothing pending, both comparisons are 0 against 0 and the command
    // succeeds.
    if (fennexFailed || installed < rows.size()) {
        throw CommandExit::withStatus(exitFailure);
    }
}
