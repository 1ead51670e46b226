/*
 * Answers the status and doctor commands: each parses its options, takes one snapshot from the
 * service, then prints it either as JSON or as text lines, never both.
 */
#include "DorvaleCLI/Commands.h"

#include "DorvaleCLI/CLIOptions.h"
#include "DorvaleCLI/JSONOutput.h"
#include "DorvaleCLI/OptionParser.h"
#include "DorvaleCLI/Output.h"

#include "DorvaleCore/DorvaleDoctorReport.h"
#include "DorvaleCore/DorvaleStatus.h"

using namespace DorvaleCLI;

void Commands::runStatus(const std::vector<std::string>& rest, CLIServices& services)
{
    const CLIOptions options = takeOptions(rest, {"--json"});
    const DorvaleCore::DorvaleStatus status = services.service().status();
    if (options.json) {
        JSONOutput::printJSON(status.toJson());
        return;
    }
    Output::printLine(status.summaryLine());
    Output::printLine("  " + status.account.summaryLine());
    Output::printLine("  fleet " + status.library.summaryLine());
}

void Commands::runDoctor(const std::vector<std::string>& rest, CLIServices& services)
{
    const CLIOptions options = takeOptions(rest, {"--json"});
    const DorvaleCore::DorvaleDoctorReport report = services.service().doctor();
    if (options.json) {
        JSONOutput::printJSON(report.toJson());
        return;
    }
    // The std::string wrapper is needed because two character pointers cannot be added. With ok
    // false and phase "x" the line reads "doctor: issues phase=x".
    Output::printLine(std::string("doctor: ") + (report.ok ? "ok" : "issues") + " phase=" + report.phase);
    // Issues keep the report's order and print whatever `ok` says; an empty list leaves the
    // headline alone.
    for (const DorvaleCore::DorvaleDoctorIssue& issue : report.issues) {
        Output::printLine("  [" + issue.severity + "] " + issue.id + ": " + issue.message);
    }
}
