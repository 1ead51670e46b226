/*
 * Maps a command-line tool's name to the application bundle names it may be installed under, and
 * those to paths; the match is exact, and an unknown tool gives an empty list, not an error.
 */
#include "DorvaleCore/InstalledToolBundles.h"

#include "DorvaleCore/DorvalePaths.h"

#include <array>
#include <utility>

using namespace DorvaleCore;

namespace {

struct ToolBundles {
    std::string_view cli;
    // Both must be filled, by repeating the name if there is only one: an empty second name would
    // still be turned into a path.
    std::array<std::string_view, 2> names;
};

constexpr std::array<ToolBundles, 5> table{{
    {"ordwin", {"Ordwin", "Ordwin"}},
    {"probitt", {"Probitt", "probitt"}},
    {"mendle", {"Mendle", "Mendle"}},
    {"pruvo", {"Pruvo", "Pruvo"}},
    {"sentrel", {"Sentrel", "Sentrel"}},
}};

}  // namespace

std::vector<std::string> InstalledToolBundles::names(std::string_view cli)
{
    for (const ToolBundles& row : table) {
        if (row.cli == cli) {
            return {std::string(row.names[0]), std::string(row.names[1])};
        }
    }
    return {};
}

std::vector<std::string> InstalledToolBundles::applicationBundlePaths(std::string_view cli)
{
    std::vector<std::string> paths;
    for (const std::string& name : names(cli)) {
        paths.push_back(DorvalePaths::applicationBundle(name));
    }
    return paths;
}
