/*
 * Handles the account command by choosing one of three actions from the first argument that has no
 * leading dash. Each action parses its options before it asks the software service for anything,
 * so a usage error leaves the session as it was. Results go to standard output as text or JSON,
 * while failures leave as exceptions for the dispatcher to turn into an exit status.
 */
#include "DorvaleCLI/Commands.h"

#include "DorvaleCLI/CommandExit.h"
#include "DorvaleCLI/JSONOutput.h"
#include "DorvaleCLI/OptionParser.h"
#include "DorvaleCLI/Output.h"

#include "DorvaleCore/VarnEndpoint.h"

#include <algorithm>

using namespace DorvaleCLI;
using DorvaleCore::VarnAccountSessionState;

namespace {

void printStatus(const std::vector<std::string>& arguments, CLIServices& services)
{
    // The arguments come with the command word still among them, so it is taken out here: `status
    // --json` leaves only `--json` for the parser.
    std::vector<std::string> withoutWord;
    std::copy_if(arguments.begin(), arguments.end(), std::back_inserter(withoutWord),
                 [](const std::string& argument) { return argument != "status"; });
    const CLIOptions options = takeOptions(withoutWord, {"--json"});
    const DorvaleCore::VarnAccountStatus status = services.software().accountStatus();
    if (options.json) {
        JSONOutput::printJSON(status.toJson());
        return;
    }
    switch (status.session) {
    case VarnAccountSessionState::signedIn: {
        // Only an absent label falls back to the production host; an empty one is printed as it
        // is.
        Output::printLine("account: signed-in  host=" +
                          status.accountLabel.value_or(std::string(DorvaleCore::VarnEndpoint::productionHost())));
        if (status.planLabel && !status.planLabel->empty()) {
            Output::printLine("  plan: " + *status.planLabel);
        }
        // An absent plan label compares unequal to the text, so it gives the vault-card line.
        const bool deviceToken = status.planLabel == "device-sso";
        Output::printLine(deviceToken ? "  credential: device-sso / session OK" : "  credential: vault-card / session OK");
        Output::printLine("  re-auth: dorvale account sign-in --card <vault-credential-id>");
        return;
    }
    // Both states get the same advice on signing in; only the first line tells them apart.
    case VarnAccountSessionState::signedOut:
    case VarnAccountSessionState::unknown:
        Output::printLine(status.session == VarnAccountSessionState::signedOut ? "account: signed-out"
                                                                               : "account: unknown");
        Output::printLine("  sign-in: dorvale account sign-in --card <vault-credential-id>");
        Output::printLine("  web: " + status.signInURL);
        return;
    }
}

void signIn(const std::vector<std::string>& afterWord, CLIServices& services)
{
    const CLIOptions options = takeOptions(afterWord, {"--card", "--json"}, {"--card"});
    // The parser refuses a missing value but accepts an empty one, so `--card ""` gets past it and
    // is stopped here.
    if (!options.key || options.key->empty()) {
        throw CommandExit::usage("account sign-in requires --card <vault-credential-id>");
    }
    const auto rows = services.software().signInWithVaultCard(*options.key);
    if (options.json) {
        PlatformKit::JsonValue ok = PlatformKit::JsonValue::object();
        ok["ok"] = true;
        ok["count"] = rows.size();
        JSONOutput::printJSON(ok);
        return;
    }
    Output::printLine("ok sign-in products=" + std::to_string(rows.size()));
}

// No option is allowed, so `account sign-out --json` ends as a usage error before the session is
// touched.
void signOut(const std::vector<std::string>& afterWord, CLIServices& services)
{
    (void)takeOptions(afterWord);
    services.software().signOut();
    Output::printLine("ok signed-out");
}

}  // namespace

void Commands::runAccount(const std::vector<std::string>& rest, CLIServices& services)
{
    // Values of options are not told apart from words: `account --card abc sign-in` yields "abc"
    // and is refused as unknown, so the subcommand must come before `--card`.
    const auto word = std::find_if(rest.begin(), rest.end(), [](const std::string& a) { return !a.starts_with("-"); });
    const std::string subcommand = word == rest.end() ? "status" : *word;
    // The sign-in and sign-out paths drop the first argument, taking it for the word.
    const std::vector<std::string> afterFirst(rest.empty() ? rest.end() : rest.begin() + 1, rest.end());
    if (subcommand == "status") {
        // Status gets the whole list because its word may be missing, as in `account --json`.
        printStatus(rest, services);
    } else if (subcommand == "sign-in") {
        signIn(afterFirst, services);
    } else if (subcommand == "sign-out") {
        signOut(afterFirst, services);
    } else {
        throw CommandExit::usage("unknown account subcommand (status|sign-in|sign-out)");
    }
}
