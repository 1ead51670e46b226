/*
 * Checks the command line's two parsing steps directly, without starting the tool. splitSubcommand
 * picks the command word and hands on the remaining arguments; takeOptions sorts arguments into
 * option fields and positionals, or refuses them with a CommandExit. Both tests run through
 * tables, and each row is traced by its arguments.
 */
#include "DorvaleCLI/OptionParser.h"

#include "DorvaleCLI/CommandExit.h"

#include <gtest/gtest.h>

using namespace DorvaleCLI;

namespace {

// A row either has an expected result or, when that is absent, the text of the refusal. Names in
// `values` take the next argument as their value, whatever it looks like.
struct ParseCase {
    std::vector<std::string> arguments;
    std::set<std::string> allowed;
    std::set<std::string> values;
    std::optional<CLIOptions> expected;  // absent: refused
    std::string error{};
};

}  // namespace

TEST(OptionParserTest, RecordsAllowedOptionsAndRefusesTheRestInOrder)
{
    const std::set<std::string> fleet = {"--json", "--config", "--all", "--stale-only", "--dry-run"};
    // A repeated option keeps its last value: "--card a --card b" gives key "b". Unknown options
    // are gathered and reported together in the order given, and a bare "-" or "--" counts as one.
    // A missing value wins over an unknown option, so "--bogus --card" complains about --card.
    const std::vector<ParseCase> cases = {
        {{}, {}, {}, CLIOptions{}},
        {{"a", "b"}, {}, {}, CLIOptions{.positionals = {"a", "b"}}},
        {{"--json", "x", "--all"}, {"--json", "--all"}, {}, CLIOptions{.json = true, .all = true, .positionals = {"x"}}},
        {{"--card", "--json"}, {"--card", "--json"}, {"--card"}, CLIOptions{.key = "--json"}},
        {{"--card", "a", "--card", "b"}, {"--card"}, {"--card"}, CLIOptions{.key = "b"}},
        {{"install", "id", "--config", "debug", "--dry-run", "--stale-only"}, fleet, {"--config"},
         CLIOptions{.config = "debug", .positionals = {"install", "id"}}},
        {{"--x", "pos", "-y"}, {}, {}, std::nullopt, "unknown option(s): --x, -y"},
        {{"-", "--"}, {"--json"}, {}, std::nullopt, "unknown option(s): -, --"},
        {{"--dry-run"}, {"--json", "--all", "--dev"}, {}, std::nullopt, "unknown option(s): --dry-run"},
        {{"--bogus", "--card"}, {"--card"}, {"--card"}, std::nullopt, "--card requires a value"},
        {{"--card"}, {"--card", "--json"}, {"--card"}, std::nullopt, "--card requires a value"},
        {{"--config", "--bogus"}, fleet, {"--config"}, CLIOptions{.config = "--bogus"}},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        if (c.expected) {
            // Compares the whole result, so an option that sets a field it should not also fails
            // the row.
            EXPECT_EQ(takeOptions(c.arguments, c.allowed, c.values), *c.expected);
            continue;
        }
        try {
            (void)takeOptions(c.arguments, c.allowed, c.values);
            // Reached only when nothing was thrown; an accepted bad command line would otherwise
            // pass unnoticed.
            ADD_FAILURE() << "not refused";
        } catch (const CommandExit& exit) {
            EXPECT_EQ(exit.kind(), CommandExit::Kind::usage);
            EXPECT_EQ(exit.status(), 64);
            EXPECT_STREQ(exit.what(), c.error.c_str());
        }
    }
}

TEST(OptionParserTest, SubcommandIsTheFirstWordWithoutHyphen)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string word;
        std::vector<std::string> rest;
    };
    // Arguments before the command word are dropped: "--json list --all" leaves just "--all". With
    // no such word the default is used and everything is kept, so a lone "--json" stays.
    const std::vector<Case> cases = {
        {{}, "list", {}},
        {{"--json"}, "list", {"--json"}},
        {{"--json", "list", "--all"}, "list", {"--all"}},
        {{"--dry-run", "update", "--all"}, "update", {"--all"}},
        {{"show", "12", "--json"}, "show", {"12", "--json"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const Subcommand sub = splitSubcommand(c.arguments, "list");
        EXPECT_EQ(sub.word, c.word);
        EXPECT_EQ(sub.arguments, c.rest);
    }
}
