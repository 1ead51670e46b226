// The entry answers help, version and misuse before anything else is loaded: its start
// costs little more than any small program's only while it names no library beyond the
// C++ runtime and the few that reading the language setting and printing a line take. A
// call from the entry's library into the store side links that side's libraries (the
// archive, ICU's i18n part, GLib, the crypto library) into every start without a word;
// this catches it.

#include "CommandKit/CommandKitSync.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The libraries the program names (DT_NEEDED), each without its version ("libc" of
// "libc.so.6").
std::vector<std::string> neededLibraries(const std::string& program)
{
    const CommandKit::CommandResult listing = CommandKit::CommandKitSync::run(READELF_PATH, {"-d", "-W", program});
    EXPECT_EQ(listing.exitCode, 0) << listing.stderr;
    std::vector<std::string> names;
    std::istringstream lines(listing.stdout);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t open = line.find('[');
        const std::size_t close = line.rfind(']');
        if (line.find("(NEEDED)") == std::string::npos || open == std::string::npos || close < open) {
            continue;
        }
        const std::string file = line.substr(open + 1, close - open - 1);
        names.push_back(file.substr(0, file.find(".so")));
    }
    return names;
}

}  // namespace

TEST(EntryLibrariesTest, TheEntryNamesOnlyTheRuntimeAndWhatItsOwnWorkTakes)
{
    const std::set<std::string> light = {
        "libstdc++", "libm", "libgcc_s", "libc",
        "libplist-2.0",         // the language setting of the note under the usage text
        "libacl",               // the verdict on ~/Library before that setting is read
        "libicuuc",             // the character classes that keep a printed line one line
        "libasan", "libubsan",  // the sanitizers' runtimes, in an instrumented build
    };
    const std::vector<std::string> needed = neededLibraries(DORVALE_CLI_PATH);
    ASSERT_FALSE(needed.empty()) << "no library listing of " << DORVALE_CLI_PATH;
    for (const std::string& name : needed) {
        EXPECT_TRUE(light.contains(name)) << DORVALE_CLI_PATH << " names " << name;
    }
}
