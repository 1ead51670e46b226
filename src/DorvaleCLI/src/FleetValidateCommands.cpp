/*
 * Runs the fleet and validate commands. For fleet, the first plain word picks a listing, a single
 * action on one app id through the lifecycle service, or a stale-only update handed to a separate
 * build tool as a child process. For validate, a pre-ship service runs its gates against the
 * resolved monorepo root, reaching tools through the lookup and process runner supplied here.
 * Failure leaves through a thrown CommandExit, so a result is printed before the throw that sets
 * the exit status.
 */
#include "DorvaleCLI/Commands.h"

#include "DorvaleCLI/CommandExit.h"
#include "DorvaleCLI/JSONOutput.h"
#include "DorvaleCLI/OptionParser.h"
#include "DorvaleCLI/Output.h"
#include "DorvaleCLI/ProcessRunner.h"

#include "DorvaleCore/DorvalePaths.h"
#include "DorvaleCore/FleetFreshnessDelegate.h"
#include "DorvaleCore/PreShipValidationService.h"

#include "LocalizationKit/CLILocalization.h"

#include "CommandKit/LaunchError.h"
#include "CommandKit/ProcessRun.h"

#include "PlatformKit/Environment.h"
#include "PlatformKit/FileSystem.h"

#include <string>
#include <utility>
#include <vector>

using namespace DorvaleCLI;

namespace {

// Caps the rows of the plain listing, while the JSON form prints the whole status. With 53 apps,
// 50 rows are printed and then "… +3 more".
constexpr std::size_t listedApps = 50;

std::optional<std::string> lookup(const std::string& name)
{
    return DorvaleCore::DorvalePaths::lookupCLI(name);
}

// Gives the service its two ways to the outside: name lookup and process launch.
// ProcessRunner::run turns launch errors and timeouts into result codes, so the service receives
// these as a CommandResult and not as an exception.
DorvaleCore::PreShipValidationService validation()
{
    return DorvaleCore::PreShipValidationService(lookup, [](const std::string& executable,
                                                            const std::vector<std::string>& arguments) {
        const ProcessRunner::Result result =
            ProcessRunner::run(executable, arguments, ProcessRunner::facadeTimeoutSeconds);
        return CommandKit::CommandResult{result.out, result.err, result.code};
    });
}

// Each call runs the gates afresh; nothing is cached here, which runValidate relies on after
// installing dependencies.
DorvaleCore::PreShipValidationReport validationReport()
{
    return validation().run(DorvaleCore::DorvalePaths::resolvedMonorepoRoot());
}

// "missing" shares the failure mark, and a status outside pass, fail, missing and warn falls
// through to the neutral dot.
std::string gateMark(const std::string& status)
{
    if (status == "pass") {
        return "✓";
    }
    if (status == "fail" || status == "missing") {
        return "✗";
    }
    return status == "warn" ? "!" : "·";
}

/// Hands the stale-only update to the build tool with this tool's streams; never returns.
[[noreturn]] void execORDWINRollout(bool json, bool dryRun)
{
    const std::vector<std::string> arguments =
        DorvaleCore::FleetFreshnessDelegate::rolloutArguments(true, json, dryRun);
    // The name lookup comes first; the ordwinAppBinary path is a fallback, taken only when it is
    // an executable file.
    std::optional<std::string> tool = lookup(std::string(DorvaleCore::FleetFreshnessDelegate::ownerCLI));
    if (!tool && PlatformKit::isExecutableFile(DorvaleCore::DorvalePaths::ordwinAppBinary())) {
        tool = DorvaleCore::DorvalePaths::ordwinAppBinary();
    }
    if (!tool) {
        throw CommandExit::usage(LocalizationKit::CLILocalization::format(
            "main.string", {std::string(DorvaleCore::FleetFreshnessDelegate::ownerCLI)}));
    }
    CommandKit::ProcessRun::Request request;
    request.executable = *tool;
    request.arguments = arguments;
    request.environment = PlatformKit::currentEnvironment();
    request.inheritStandardInput = true;
    // With capture off the child writes straight to this process's output and error streams, so
    // its progress shows as it happens and nothing needs relaying afterwards.
    request.captureStandardOutput = false;
    request.captureStandardError = false;
    // Text still buffered in this process would otherwise appear after the child's output.
    Output::flush();
    try {
        // The throw happens on success as well: an exit code of 0 leaves as a CommandExit with
        // status 0, which is how this function keeps its promise not to return. The handler below
        // deals with a launch that failed, not with a nonzero exit code.
        throw CommandExit::withStatus(CommandKit::ProcessRun::run(request).exitCode);
    } catch (const CommandKit::LaunchError& error) {
        throw CommandExit::failure(error.what());
    }
}

void printFleet(const std::vector<std::string>& arguments, CLIServices& services)
{
    const CLIOptions options = takeOptions(arguments, {"--json"});
    const DorvaleCore::VarnLibraryStatus status = services.lifecycle().list();
    if (options.json) {
        JSONOutput::printJSON(status.toJson());
        return;
    }
    Output::printLine("fleet " + status.summaryLine());
    for (std::size_t index = 0; index < status.apps.size() && index < listedApps; ++index) {
        const DorvaleCore::VarnLibraryApp& app = status.apps[index];
        // Rows have three fields, or four when the app has a version label. The label stays last,
        // so its absence shifts no other column.
        std::vector<std::string> fields = {app.id, app.installed ? "installed" : "—", app.displayName};
        if (auto label = app.versionLabel()) {
            fields.push_back(std::move(*label));
        }
        Output::printTabSeparated("  ", fields);
    }
    if (status.apps.size() > listedApps) {
        Output::printLine("  … +" + std::to_string(status.apps.size() - listedApps) + " more");
    }
}

}  // namespace

void Commands::runFleet(const std::vector<std::string>& rest, CLIServices& services)
{
    // Without a plain word the command is a listing and the arguments pass on whole, so "fleet
    // --json" prints the list as JSON.
    const Subcommand sub = splitSubcommand(rest, "list");
    if (sub.word == "list") {
        printFleet(sub.arguments, services);
        return;
    }
    static const std::set<std::string> actions = {"install", "update", "uninstall", "open", "reveal"};
    // Checked before the options are parsed, so a mistyped subcommand is reported as such and not
    // as a bad option.
    if (!actions.contains(sub.word)) {
        throw CommandExit::usage("unknown fleet subcommand");
    }
    // takeOptions accepts --stale-only and --dry-run but keeps no record of them, so their
    // presence is looked up in the raw arguments. The word test limits the handover to update.
    const bool staleOnly = sub.word == "update" && containsArgument(sub.arguments, "--stale-only");
    const CLIOptions options =
        takeOptions(sub.arguments, {"--json", "--config", "--all", "--stale-only", "--dry-run"}, {"--config"});
    // Comes before the stale-only branch, so "update --all --stale-only" is refused too.
    if (sub.word == "update" && options.all) {
        throw CommandExit::refused(DorvaleCore::FleetFreshnessDelegate::allRefusedMessage());
    }
    // This call does not return, which is why the stale-only form gets by without the <id>
    // demanded below.
    if (staleOnly) {
        execORDWINRollout(options.json, containsArgument(sub.arguments, "--dry-run"));
    }
    if (options.positionals.empty()) {
        throw CommandExit::usage("fleet " + sub.word + " requires <id>");
    }
    const std::string& id = options.positionals.front();
    DorvaleCore::AppLifecycleService& life = services.lifecycle();
    DorvaleCore::VarnLifecycleResult result;
    if (sub.word == "install") {
        result = life.install(id, options.config);
    } else if (sub.word == "update") {
        result = life.update(id, options.config);
    } else if (sub.word == "uninstall") {
        result = life.uninstall(id, true);
    } else if (sub.word == "open") {
        result = life.open(id);
    } else {
        result = life.reveal(id);
    }
    // The line goes out on success and failure alike, since the status-only exit thrown below
    // prints no message of its own.
    Output::printLine(std::string(result.ok ? "ok " : "fail ") + result.action + " " + result.appID + ": " +
                      result.message);
    if (!result.ok) {
        throw CommandExit::withStatus(exitFailure);
    }
}

void Commands::runValidate(const std::vector<std::string>& rest, CLIServices&)
{
    const auto word = std::find_if(rest.begin(), rest.end(), [](const std::string& a) { return !a.starts_with("-"); });
    if (word != rest.end() && *word == "install-deps") {
        (void)takeOptions(std::vector<std::string>(word + 1, rest.end()));
        const DorvaleCore::PreShipValidationService service = validation();
        for (const std::string& line :
             service.installMissingDependencies(service.run(DorvaleCore::DorvalePaths::resolvedMonorepoRoot()))) {
            // The line ends with the tail of the build tool's output, lines and all.
            Output::printBlock(line);
        }
        // The gates run a second time because the report handed to the installer describes the
        // state before it worked; the summary and exit status must reflect the state after.
        const DorvaleCore::PreShipValidationReport fresh = validationReport();
        Output::printLine(fresh.summaryLine());
        if (!fresh.canShip) {
            throw CommandExit::withStatus(exitFailure);
        }
        return;
    }
    const CLIOptions options = takeOptions(rest, {"--json"});
    const DorvaleCore::PreShipValidationReport report = validationReport();
    if (options.json) {
        // The JSON form returns normally whatever canShip says; the text form below turns a false
        // canShip into a failing status.
        JSONOutput::printJSON(report.toJson());
        return;
    }
    Output::printLine("validate " + report.summaryLine());
    Output::printLine("  root=" + report.monorepoRoot.value_or("—"));
    if (!report.missingRequiredTools.empty()) {
        std::string missing;
        for (const std::string& tool : report.missingRequiredTools) {
            missing += (missing.empty() ? "" : ", ") + tool;
        }
        Output::printLine("  missing: " + missing);
    }
    for (const DorvaleCore::PreShipGate& gate : report.gates) {
        Output::printLine("  " + gateMark(gate.status) + " [" + gate.status + "] " + gate.key + " — " + gate.title +
                          (gate.blocking ? " [BLOCK]" : ""));
        Output::printLine("      " + gate.summary);
    }
    if (!report.canShip) {
        throw CommandExit::withStatus(exitFailure);
    }
}
