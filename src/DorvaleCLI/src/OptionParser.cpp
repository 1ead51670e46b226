/*
 * Splits a command's arguments into options, plain words and a subcommand. splitSubcommand
 * separates the first plain word from what follows, takeOptions checks a list against the options
 * a command allows, and containsArgument answers for flags that CLIOptions does not record.
 */
#include "DorvaleCLI/OptionParser.h"

#include "DorvaleCLI/CommandExit.h"

#include <algorithm>

using namespace DorvaleCLI;

// An option with a value must be in both sets, because valueOptions is consulted only after
// allowed has passed it. The value may itself begin with a dash.
CLIOptions DorvaleCLI::takeOptions(const std::vector<std::string>& arguments, const std::set<std::string>& allowed,
                                   const std::set<std::string>& valueOptions)
{
    CLIOptions options;
    std::vector<std::string> refused;
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const std::string& argument = arguments[index];
        if (!argument.starts_with("-")) {
            options.positionals.push_back(argument);
            continue;
        }
        if (!allowed.contains(argument)) {
            // Collected and not thrown at once, so that one error names them all. A missing value,
            // in contrast, ends the parse immediately.
            refused.push_back(argument);
            continue;
        }
        if (valueOptions.contains(argument)) {
            if (index + 1 >= arguments.size()) {
                throw CommandExit::usage(argument + " requires a value");
            }
            const std::string& value = arguments[++index];
            if (argument == "--config") {
                options.config = value;
            } else if (argument == "--card") {
                options.key = value;
            }
            continue;
        }
        // An allowed flag other than these two is accepted without a trace; callers find it with
        // containsArgument.
        if (argument == "--json") {
            options.json = true;
        } else if (argument == "--all") {
            options.all = true;
        }
    }
    if (!refused.empty()) {
        std::string list;
        for (const std::string& option : refused) {
            list += (list.empty() ? "" : ", ") + option;
        }
        throw CommandExit::usage("unknown option(s): " + list);
    }
    return options;
}

bool DorvaleCLI::containsArgument(const std::vector<std::string>& arguments, const std::string& word)
{
    return std::find(arguments.begin(), arguments.end(), word) != arguments.end();
}

Subcommand DorvaleCLI::splitSubcommand(const std::vector<std::string>& arguments, const std::string& fallback)
{
    const auto found = std::find_if(arguments.begin(), arguments.end(),
                                    [](const std::string& argument) { return !argument.starts_with("-"); });
    // With no plain word the list is returned whole, so its options still reach the fallback
    // subcommand.
    if (found == arguments.end()) {
        return {fallback, arguments};
    }
    return {*found, std::vector<std::string>(found + 1, arguments.end())};
}
