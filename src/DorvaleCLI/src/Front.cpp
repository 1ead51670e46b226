/*
 * Settles the requests that need no services: help, version and words that name no command. The
 * argument list is tested in a fixed order, and the result is either an exit status or an empty
 * optional, which tells the caller that the command is known and still has to be run. Errors
 * raised on the way end in report, which turns a CommandExit into messages and a status.
 */
#include "DorvaleCLI/Front.h"

#include "DorvaleCLI/OptionParser.h"
#include "DorvaleCLI/Output.h"
#include "DorvaleCLI/Usage.h"

#include "PlatformKit/UserDefaults.h"

using namespace DorvaleCLI;

namespace {

bool isHelp(const std::string& word)
{
    return word == "help" || word == "-h" || word == "--help";
}

bool isVersion(const std::string& word)
{
    return word == "version" || word == "-V" || word == "--version";
}

}  // namespace

// Holds the dashed spellings of help and version too, because answer checks dashed words against
// this set before it looks at what they mean.
const std::set<std::string>& Front::knownCommands()
{
    static const std::set<std::string> words = {
        "help",   "-h",         "--help",  "version", "-V",       "--version", "status",
        "doctor", "diagnose",   "guide",   "onboarding", "account", "software", "fleet",
        "apps",   "validate",   "open",    "support", "inquiry",  "capabilities",
    };
    return words;
}

std::string Front::commandWord(const std::vector<std::string>& arguments)
{
    return arguments.empty() ? "help" : arguments.front();
}

std::optional<std::int32_t> Front::answer(const std::vector<std::string>& arguments)
{
    const std::string command = commandWord(arguments);
    // The empty case needs its own start: begin() + 1 on an empty vector is undefined.
    const std::vector<std::string> rest(arguments.empty() ? arguments.end() : arguments.begin() + 1, arguments.end());
    try {
        // "--bogus --help" fails here as an unknown option, whereas "bogus --help" passes and gets
        // the usage from the next check.
        if (command.starts_with("-") && !knownCommands().contains(command)) {
            throw CommandExit::usage("unknown option: " + command);
        }
        // Looks at the whole list, so "fleet update --help" prints the usage and no update is
        // started.
        if (containsArgument(arguments, "--help") || containsArgument(arguments, "-h")) {
            warnOfRefusedPreferences();
            Usage::printUsage();
            return exitOK;
        }
        if (isHelp(command)) {
            warnOfRefusedPreferences();
            for (const std::string_view line : Usage::helpBanner()) {
                Output::printLine(line);
            }
            Usage::printUsage();
            return exitOK;
        }
        if (isVersion(command)) {
            (void)takeOptions(rest);
            Output::printLine("dorvale " + std::string(Usage::versionTag));
            return exitOK;
        }
        if (!knownCommands().contains(command)) {
            throw CommandExit::usage("unknown command: " + command);
        }
        return std::nullopt;
    } catch (const CommandExit& exit) {
        // Usage errors print the usage in the preferred language.
        warnOfRefusedPreferences();
        return report(exit);
    }
}

// A setting passed over is never passed over in silence; the command goes on with the
// defaults and the folder keeps the mode the user gave it.
void Front::warnOfRefusedPreferences()
{
    if (const auto refusal = PlatformKit::UserDefaults::refusalOf(PlatformKit::UserDefaults::standardFolder())) {
        Output::writeErrorLine("warning: " + *refusal + "; the preferences in it are not read");
    }
}

std::int32_t Front::report(const CommandExit& exit)
{
    // The status kind prints nothing: it carries an exit code for commands that report their own
    // outcome. Only usage errors are followed by the usage text.
    switch (exit.kind()) {
    case CommandExit::Kind::usage:
        Output::printError(exit.what());
        Usage::printUsage();
        break;
    case CommandExit::Kind::refused:
    case CommandExit::Kind::failure:
        Output::printError(exit.what());
        break;
    case CommandExit::Kind::status:
        break;
    }
    return exit.status();
}
