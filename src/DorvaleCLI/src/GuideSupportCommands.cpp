/*
 * Runs the guide, support and capabilities commands. The guide prints fixed onboarding steps, as
 * JSON or as text. Support parses its own options, insists on a text, and submits the inquiry
 * under a product id or a slug through a service built for that one call. Capabilities assembles a
 * manifest of the commands, state paths and tool dependencies for other programs to read, and
 * prints it in an envelope.
 */
#include "DorvaleCLI/Commands.h"

#include "DorvaleCLI/CommandExit.h"
#include "DorvaleCLI/JSONOutput.h"
#include "DorvaleCLI/OptionParser.h"
#include "DorvaleCLI/Output.h"
#include "DorvaleCLI/Usage.h"

#include "DorvaleCore/BuyerOnboardingPlaybook.h"
#include "DorvaleCore/FeedbackStore.h"
#include "DorvaleCore/PreShipValidation.h"
#include "DorvaleCore/SupportInquiryService.h"

#include "InteropKit/Capabilities.h"
#include "InteropKit/CapabilitiesIdentity.h"
#include "InteropKit/Envelope.h"
#include "InteropKit/HostPlatform.h"

#include "AppPathsKit/DurableAppLayout.h"

#include "PluginKit/PluginRegistry.h"

#include "LocalizationKit/CLILocalization.h"

#include "PlatformKit/Environment.h"
#include "PlatformKit/Text.h"

using namespace DorvaleCLI;
using InteropKit::Capabilities;

namespace {

// The optionals separate an option that was not given from one given an empty value.
struct SupportArgs {
    std::optional<std::string> slug;
    std::optional<std::int64_t> productId;
    std::optional<std::string> name;
    std::optional<std::string> text;
    bool consult = false;
    bool jsonOut = false;
};

// Walks the list by index because a value option consumes two entries. The next entry is taken as
// the value whatever it looks like, so "--text --json" sets the text to "--json". A repeated
// option overwrites the earlier value, and a plain word is refused like an unknown option.
SupportArgs parseSupportArgs(const std::vector<std::string>& arguments)
{
    SupportArgs parsed;
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const std::string& argument = arguments[index];
        if (argument == "--consult") {
            parsed.consult = true;
            continue;
        }
        if (argument == "--json") {
            parsed.jsonOut = true;
            continue;
        }
        // Tested before the value is fetched, so an unknown word at the end is reported as unknown
        // and not as lacking a value. The final else below relies on this list: whatever is not
        // one of the first three must be --text.
        if (argument != "--slug" && argument != "--product-id" && argument != "--name" && argument != "--text") {
            throw CommandExit::usage("unknown option " + argument);
        }
        // Guards the ++index below, which would otherwise read past the end when the option comes
        // last.
        if (index + 1 >= arguments.size()) {
            throw CommandExit::usage(argument + " 값");
        }
        const std::string& value = arguments[++index];
        if (argument == "--slug") {
            parsed.slug = value;
        } else if (argument == "--product-id") {
            // An unreadable id is no id: the slug form may still apply.
            parsed.productId = PlatformKit::parseDecimalInt64(value);
        } else if (argument == "--name") {
            parsed.name = value;
        } else {
            parsed.text = value;
        }
    }
    return parsed;
}

Capabilities::Command command(std::string name, std::string summary, bool json)
{
    Capabilities::Command row;
    row.name = std::move(name);
    row.summary = std::move(summary);
    row.json = json;
    return row;
}

}  // namespace

void Commands::runGuide(const std::vector<std::string>& rest, CLIServices&)
{
    const CLIOptions options = takeOptions(rest, {"--json"});
    if (options.json) {
        JSONOutput::printJSON(PlatformKit::encodeJsonArray(DorvaleCore::BuyerOnboardingPlaybook::steps()));
        return;
    }
    // Goes through printBlock, since printLine would force a text of several lines onto one.
    Output::printBlock(DorvaleCore::BuyerOnboardingPlaybook::plainText());
}

void Commands::runSupport(const std::vector<std::string>& rest, CLIServices& services)
{
    // submit and ask are treated alike: the word is checked, dropped and not looked at again. An
    // empty list passes this test and then fails below for want of text.
    if (!rest.empty() && rest.front() != "submit" && rest.front() != "ask") {
        throw CommandExit::usage("support submit --slug S --text T | --product-id N --name N --text T [--consult]");
    }
    const SupportArgs args =
        parseSupportArgs(rest.empty() ? rest : std::vector<std::string>(rest.begin() + 1, rest.end()));
    // Comes before the store and the service are built, so a request without text submits nothing.
    if (!args.text || args.text->empty()) {
        throw CommandExit::usage("support submit --text …");
    }
    // Declared ahead of the service that is given it, so it is destroyed after that service.
    PluginKit::PluginRegistry registry;
    const DorvaleCore::SupportInquiryService service(
        DorvaleCore::FeedbackStore(DorvaleCore::FeedbackStore::defaultDirectory(PlatformKit::homeDirectory())), registry,
        services.workspace());
    DorvaleCore::SupportInquiryService::Result result;
    // The product id wins when a slug is given as well. Without --name, id 42 is submitted as
    // "product-42"; the slug form does not use the name.
    if (args.productId) {
        result = service.submit(*args.productId, args.name.value_or("product-" + std::to_string(*args.productId)),
                                *args.text, "dorvale", args.consult, false);
    } else if (args.slug) {
        result = service.submit(*args.slug, *args.text, "dorvale", args.consult);
    } else {
        // Also reached when --product-id held an unreadable number and no slug was given, since
        // the parser leaves that id empty.
        throw CommandExit::usage("--slug 또는 --product-id 필요");
    }
    if (args.jsonOut) {
        JSONOutput::printJSON(result.toJson());
        return;
    }
    Output::printLine("ok feedback " + result.feedbackID + " slug=" + result.slug);
    // A result without a room id prints just the feedback and inbox lines.
    if (result.consultRoomID) {
        Output::printLine("  consult room=" + *result.consultRoomID);
        Output::printLine(LocalizationKit::CLILocalization::format("main.print-14", {*result.consultRoomID}));
    }
    Output::printLine("  inbox: helvik inbox");
}

void Commands::runCapabilities(const std::vector<std::string>& rest, CLIServices&)
{
    (void)takeOptions(rest);
    // Purpose and state root are derived from the first argument of the process, while the
    // manifest's name and the CLI path are fixed to dorvale.
    const std::string executable = PlatformKit::processFirstArgument();
    const std::string home = PlatformKit::homeDirectory();
    const std::string cli = InteropKit::HostPlatform::cliBinPath("dorvale");
    Capabilities::Owned owned;
    owned.depends = DorvaleCore::PreShipValidation::allToolDependencies();
    owned.stateRoot = InteropKit::CapabilitiesIdentity::stateRoot(executable);
    // The command rows are written out by hand and match the undashed words of
    // Front::knownCommands, aliases included, so a new command has to be entered in both places.
    // In the state list, only the sqlite path is computed from the home folder; the others are
    // literal text that starts with a tilde.
    const Capabilities manifest(
        "dorvale", InteropKit::CapabilitiesIdentity::purpose(executable), std::string(Usage::versionTag), cli,
        {
            command("account", "status|sign-in|sign-out", true),
            command("software", "list|install|update|outdated|uninstall|open", true),
            command("support", "문의 적재 · Helvik", true),
            command("fleet", "개발자 VARN_DEV=1 · list|id · stale-only→ORDWIN", true),
            command("validate", "개발자 VARN_DEV=1 · 올리기 전 게이트", true),
            command("guide", "구매자 온보딩", true),
            command("onboarding", "guide 별칭", true),
            command("open", "GUI 열기 · open sign-in", false),
            command("apps", "fleet 별칭 (VARN_DEV=1)", true),
            command("inquiry", "support 별칭", true),
            command("status", "요약", true),
            command("doctor", "진단", true),
            command("diagnose", "doctor 별칭", true),
            command("capabilities", "기계 계약", true),
            command("help", "사용법", false),
            command("version", "버전", false),
        },
        {
            {AppPathsKit::DurableAppLayout::tildePath(AppPathsKit::DurableAppLayout::sqliteURL("dorvale", home), home),
             "설정·작업 sqlite (정본)"},
            {"~/.tarko-app-state/dorvale.json", "허브 상태"},
            {"~/Library/Application Support/Varn/", "software 원장 (Varn.app 공유)"},
            {"~/.kavrel/feedback", "고객 문의 (Helvik 공유)"},
        },
        {cli + " status --json", "~/.tarko-app-state/dorvale.json"}, owned);
    // Printed with printLine and not through JSONOutput, so the sorted and indented layout used
    // there does not apply here.
    Output::printLine(InteropKit::Envelope::ok(manifest.toJson()));
}
