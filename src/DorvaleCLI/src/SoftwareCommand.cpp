/*
 * Lists, shows, installs, updates, removes and opens software products. runSoftware picks one of
 * three paths from the first plain word: a listing filtered by bundle and shelf policy, a product
 * detail, or an action that first needs a valid product id. The helpers turn rows and details into
 * text or JSON, with warnings sent to standard error so that standard output holds only the
 * answer. Opening takes a catalogue lookup as a hint and goes on without it.
 */
#include "DorvaleCLI/Commands.h"

#include "DorvaleCLI/CommandExit.h"
#include "DorvaleCLI/JSONOutput.h"
#include "DorvaleCLI/OptionParser.h"
#include "DorvaleCLI/Output.h"
#include "DorvaleCLI/RefusedFolders.h"

#include "DorvaleCore/CatalogShelfPolicyReader.h"
#include "DorvaleCore/ProductRuntimeKind.h"

#include "LocalizationKit/CLILocalization.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/Text.h"
#include "PlatformKit/Unicode.h"

#include <algorithm>

using namespace DorvaleCLI;
using DorvaleCore::SoftwareProductRow;
namespace L10n = LocalizationKit::CLILocalization;

namespace {

// Counted in graphemes and applied to the previews in JSON; the plain form prints those texts in
// full.
constexpr std::size_t previewLength = 240;

// Width is measured in graphemes, not bytes: "한글" is six bytes in UTF-8 but two graphemes, so a
// width of 8 adds six spaces. Longer text is returned uncut, and the test also keeps the unsigned
// width - length from wrapping round.
std::string padded(const std::string& text, std::size_t width)
{
    const std::size_t length = PlatformKit::graphemeCount(text);
    return length >= width ? text : text + std::string(width - length, ' ');
}

// Erases rows in place, so counts over the full list must be taken before the call. A row without
// a bundle goes in either mode; a row that fails the shelf policy goes unless wantDev is set.
void keepInstallable(std::vector<SoftwareProductRow>& rows, bool wantDev,
                     const DorvaleCore::CatalogShelfPolicy& policy)
{
    std::erase_if(rows, [wantDev, &policy](const SoftwareProductRow& row) {
        return !row.bundleAvailable || (!wantDev && !row.consumerShelfEligible(policy));
    });
}

// shown is the number of rows left to print, whereas allCount, availCount and consumerCount come
// from the unfiltered list. With 40 products, 25 of them with a bundle and 12 left after
// filtering, the line begins "software list=12" and contains "zip 25/40".
void printListHeader(std::size_t shown, std::size_t allCount, std::size_t availCount, std::size_t consumerCount,
                     bool onlyInstallable, bool wantDev, std::size_t updates)
{
    if (onlyInstallable) {
        Output::printLine("software list=" + std::to_string(shown) + " (" +
                          L10n::string(wantDev ? "main.message" : "main.label") + " · zip " +
                          std::to_string(availCount) + "/" + std::to_string(allCount) + " · consumer " +
                          std::to_string(consumerCount) + ")");
        if (!wantDev) {
            Output::printLine(L10n::string("main.print-2"));
            Output::printLine(L10n::string("main.print-3"));
        }
        return;
    }
    // Reached with an unfiltered list, so shown and updates cover every row that was read.
    Output::printLine("software products=" + std::to_string(shown) + " bundleAvailable=" + std::to_string(availCount) +
                      " updates=" + std::to_string(updates));
    Output::printLine(L10n::string("main.print-4"));
}

void printProductTable(const std::vector<SoftwareProductRow>& rows)
{
    // Shared by the heading and the rows, so the two keep the same widths. The name comes last
    // because it is not padded and may be of any length.
    const auto line = [](const std::string& id, const std::string& status, const std::string& runtime,
                         const std::string& bundle, const std::string& name) {
        return "  " + padded(id, 4) + "  " + padded(status, 16) + "  " + padded(runtime, 8) + "  " + padded(bundle, 8) +
               "  " + name;
    };
    Output::printLine(line("id", "status", "rt", "bundle", "name"));
    for (const SoftwareProductRow& row : rows) {
        Output::printLine(line(std::to_string(row.productId), row.status,
                               DorvaleCore::ProductRuntime::labelKO(DorvaleCore::ProductRuntime::classify(row.runtime)),
                               row.bundleAvailable ? "zip" : "none", row.name));
        // A summary line is printed even when the text is empty, using a placeholder; an empty
        // requirements line is left out instead.
        Output::printLine("        " + (row.summary.empty() ? L10n::string("main.label-2") : row.summary));
        if (const std::string requirements = row.requirementsLine(); !requirements.empty()) {
            Output::printLine("        env: " + requirements);
        }
    }
}

// A missing word and one that is not a decimal number end in the same usage error. The subcommand
// is passed in just to be named in that message.
std::int64_t productIdArgument(const CLIOptions& options, const std::string& subcommand)
{
    const auto id = options.positionals.empty() ? std::nullopt : PlatformKit::parseDecimalInt64(options.positionals.front());
    if (!id) {
        throw CommandExit::usage("software " + subcommand + " requires <productId>");
    }
    return *id;
}

// Absent text gives the localized word for none, while present but empty text gives a zero. The
// unit also picks the measure: "한글" is "6 bytes" with "bytes" and "2 chars" with "chars".
std::string sizeOrNone(const std::optional<std::string>& text, const std::string& unit)
{
    if (!text) {
        return L10n::string("common.none");
    }
    return std::to_string(unit == "bytes" ? text->size() : PlatformKit::graphemeCount(*text)) + " " + unit;
}

// Reports the five copy texts by size; the install guide and the usage then follow in full, if
// present.
void printDetailPlain(const DorvaleCore::SoftwareProductDetail& detail)
{
    const SoftwareProductRow& row = detail.row;
    const std::string parenNone = L10n::string("common.parenNone");
    Output::printLine(std::to_string(row.productId) + " " + row.name);
    Output::printLine("  status: " + row.status);
    Output::printLine(L10n::format("main.print-6", {row.summary.empty() ? parenNone : row.summary}));
    const std::string requirements = row.requirementsLine();
    Output::printLine(L10n::format("main.print-7", {requirements.empty() ? parenNone : requirements}));
    Output::printLine(L10n::format("main.print-8", {sizeOrNone(detail.heroImageData, "bytes")}));
    const auto& gallery = detail.copy.gallery;
    // An item counts as loaded when its image data is present. With three of four loaded the line
    // reads "gallery: 4 (loaded 3)", and the remaining item shows "fail" below.
    const auto loaded = std::count_if(gallery.begin(), gallery.end(), [](const auto& item) { return item.imageData.has_value(); });
    Output::printLine("  gallery: " + std::to_string(gallery.size()) + " (loaded " + std::to_string(loaded) + ")");
    for (const auto& item : gallery) {
        Output::printLine("    - " + item.path + " " +
                          (item.imageData ? std::to_string(item.imageData->size()) + "b" : std::string("fail")) + " " +
                          item.caption.value_or(""));
    }
    Output::printLine(L10n::format("main.print-9", {sizeOrNone(detail.copy.detailHtml, "chars")}));
    Output::printLine(L10n::format("main.print-10", {sizeOrNone(detail.copy.installGuideMarkdown, "chars")}));
    Output::printLine(L10n::format("main.print-11", {sizeOrNone(detail.copy.usageMarkdown, "chars")}));
    Output::printLine(L10n::format("main.print-12", {sizeOrNone(detail.copy.architectureMarkdown, "chars")}));
    Output::printLine(L10n::format("main.print-13", {sizeOrNone(detail.copy.installPrompt, "chars")}));
    if (detail.copy.installGuideMarkdown) {
        Output::printLine("--- install ---");
        Output::printBlock(*detail.copy.installGuideMarkdown);
    }
    if (detail.copy.usageMarkdown) {
        Output::printLine("--- usage ---");
        Output::printBlock(*detail.copy.usageMarkdown);
    }
}

// The flags are written in every case, but runtime and the two previews appear only when there is
// a value, so a reader must allow for missing keys. Images and full texts are left out; a preview
// holds at most the first 240 graphemes.
PlatformKit::JsonValue showJSON(const DorvaleCore::SoftwareProductDetail& detail)
{
    const SoftwareProductRow& row = detail.row;
    const auto& copy = detail.copy;
    PlatformKit::JsonValue json = PlatformKit::JsonValue::object();
    json["productId"] = row.productId;
    json["name"] = row.name;
    json["summary"] = row.summary;
    json["status"] = row.status;
    if (row.runtime) {
        json["runtime"] = *row.runtime;
    }
    json["platforms"] = row.platforms;
    json["hasHero"] = detail.heroImageData.has_value();
    json["hasInstallGuide"] = copy.installGuideMarkdown.has_value();
    json["hasUsage"] = copy.usageMarkdown.has_value();
    json["hasArchitecture"] = copy.architectureMarkdown.has_value();
    json["hasInstallPrompt"] = copy.installPrompt.has_value();
    if (copy.installGuideMarkdown) {
        json["installGuidePreview"] = PlatformKit::graphemePrefix(*copy.installGuideMarkdown, previewLength);
    }
    if (copy.usageMarkdown) {
        json["usagePreview"] = PlatformKit::graphemePrefix(*copy.usageMarkdown, previewLength);
    }
    return json;
}

void runSoftwareOpen(std::int64_t id, CLIServices& services)
{
    DorvaleCore::SoftwareLibraryService& software = services.software();
    // Stays empty when the catalogue cannot be read or does not list the id, and the service is
    // called all the same.
    std::optional<std::string> runtime;
    try {
        for (const SoftwareProductRow& row : software.softwareProducts()) {
            if (row.productId == id) {
                runtime = row.runtime;
                break;
            }
        }
    } catch (const std::exception&) {
        // Opening works from the local installation record alone (signed out, offline).
    }
    const DorvaleCore::SoftwareLibraryService::OpenGuidance guidance = software.openInstalledWithGuidance(id, runtime);
    // A failure is fatal only when an application was the thing to open. This branch comes before
    // the "ok" line, so a failed start is not announced as a success first.
    if (guidance.openFailure && guidance.openedApplication) {
        // An application that does not start is the whole command failing.
        Output::printLine("  path: " + guidance.launchPath);
        throw CommandExit::failure(*guidance.openFailure);
    }
    Output::printLine("ok open " + std::to_string(id) + " (" + DorvaleCore::ProductRuntime::labelKO(guidance.runtimeKind) +
                      " · " + (guidance.openedApplication ? "app" : "folder") + ")");
    Output::printLine("  path: " + guidance.launchPath);
    // The two paths can be equal; the second is printed only when it adds something.
    if (guidance.installPath != guidance.launchPath) {
        Output::printLine("  install: " + guidance.installPath);
    }
    for (const std::string& step : guidance.nextSteps) {
        Output::printLine("  next: " + step);
    }
    if (guidance.openFailure) {
        // For a tool, a skill, an extension or a web app the steps above are what the
        // user came for; a desktop that could not show the folder (none in a terminal
        // session) is worth a word, not a failure.
        Output::writeErrorLine("warning: " + *guidance.openFailure);
    }
}

}  // namespace

void Commands::runSoftware(const std::vector<std::string>& rest, CLIServices& services)
{
    // A bare "software", with or without options, is a listing.
    const Subcommand sub = splitSubcommand(rest, "list");
    if (sub.word == "list" || sub.word == "listable") {
        runSoftwareList(sub.word, sub.arguments, services);
    } else if (sub.word == "show" || sub.word == "detail") {
        runSoftwareShow(sub.arguments, services);
    } else if (sub.word == "install" || sub.word == "update" || sub.word == "uninstall" || sub.word == "open") {
        runSoftwareLifecycle(sub.word, sub.arguments, services);
    } else {
        throw CommandExit::usage("unknown software subcommand");
    }
}

void Commands::runSoftwareList(const std::string& subcommand, const std::vector<std::string>& arguments,
                               CLIServices& services)
{
    const CLIOptions options = takeOptions(arguments, {"--json", "--all", "--dev"});
    // takeOptions accepts --dev without recording it, so the flag is looked up in the arguments.
    const bool wantDev = containsArgument(arguments, "--dev");
    const bool listable = subcommand == "listable";
    // Plain "list" filters, and --all or --json lifts that; "listable" filters whatever the
    // options. So "listable --all" still leaves out products without a bundle.
    const bool onlyInstallable = listable || (!options.all && !options.json);
    std::vector<PlatformKit::FileError::Refusal> refusedFolders;
    std::vector<SoftwareProductRow> rows = services.software().softwareProducts({}, &refusedFolders);
    // Goes to standard error before the answer is printed, so JSON on standard output is not mixed
    // with it.
    RefusedFolders::warn(refusedFolders);
    // These counts must be taken before keepInstallable erases rows, because the header sets them
    // beside the number shown. consumerCount does not look at bundles, so it can exceed the number
    // of rows listed.
    const std::size_t allCount = rows.size();
    const auto availCount = static_cast<std::size_t>(
        std::count_if(rows.begin(), rows.end(), [](const SoftwareProductRow& row) { return row.bundleAvailable; }));
    // The shelf policy is read once for all rows, not once a row.
    const DorvaleCore::CatalogShelfPolicy policy = DorvaleCore::CatalogShelfPolicyReader::load();
    const auto consumerCount = static_cast<std::size_t>(std::count_if(
        rows.begin(), rows.end(), [&policy](const SoftwareProductRow& row) { return row.consumerShelfEligible(policy); }));
    if (options.json) {
        // "list --json" gives all rows with or without --all; just "listable --json" is filtered.
        if (listable) {
            keepInstallable(rows, wantDev, policy);
        }
        JSONOutput::printJSON(PlatformKit::encodeJsonArray(rows));
        return;
    }
    if (onlyInstallable) {
        keepInstallable(rows, wantDev, policy);
    }
    const auto updates = static_cast<std::size_t>(
        std::count_if(rows.begin(), rows.end(), [](const SoftwareProductRow& row) { return row.updateAvailable(); }));
    printListHeader(rows.size(), allCount, availCount, consumerCount, onlyInstallable, wantDev, updates);
    printProductTable(rows);
    // An empty table gets an extra message after filtering; an empty unfiltered list does not.
    if (onlyInstallable && rows.empty()) {
        Output::printLine("");
        Output::printLine(L10n::string("main.print-5"));
    }
}

void Commands::runSoftwareShow(const std::vector<std::string>& arguments, CLIServices& services)
{
    const CLIOptions options = takeOptions(arguments, {"--json"});
    // Read before the service is asked, so a bad id ends in a usage error without loading a
    // product.
    const std::int64_t id = productIdArgument(options, "show");
    std::vector<PlatformKit::FileError::Refusal> refusedFolders;
    const DorvaleCore::SoftwareProductDetail detail = services.software().loadProductDetail(id, {}, &refusedFolders);
    RefusedFolders::warn(refusedFolders);
    if (options.json) {
        JSONOutput::printJSON(showJSON(detail));
    } else {
        printDetailPlain(detail);
    }
}

void Commands::runSoftwareLifecycle(const std::string& subcommand, const std::vector<std::string>& arguments,
                                    CLIServices& services)
{
    std::set<std::string> allowed = {"--json"};
    // --all passes the option check for update alone; with the other actions it is refused as
    // unknown. A product id is required either way.
    if (subcommand == "update") {
        allowed.insert("--all");
    }
    const CLIOptions options = takeOptions(arguments, allowed);
    // Comes before the branches, so nothing is installed or removed without a readable id.
    const std::int64_t id = productIdArgument(options, subcommand);
    const std::string idText = std::to_string(id);
    if (subcommand == "install") {
        // If the service throws, the "ok" line is skipped, so that line stands for a call that
        // returned.
        services.software().install(id);
        Output::printLine("ok install " + idText);
    } else if (subcommand == "update") {
        // An update is the same service call as an install; just the printed word differs.
        services.software().install(id);
        Output::printLine("ok update " + idText);
    } else if (subcommand == "uninstall") {
        services.software().uninstall(id);
        Output::printLine("ok uninstall " + idText);
    } else {
        // Stands for open, the one word left of the four that runSoftware passes here.
        runSoftwareOpen(id, services);
    }
}
