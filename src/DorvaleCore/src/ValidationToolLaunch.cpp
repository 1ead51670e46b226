/*
 * Maps a tool's short name to its application's bundle identifier; a name outside the table gives
 * an absent value.
 */
#include "DorvaleCore/ValidationToolLaunch.h"

using namespace DorvaleCore;

const std::map<std::string, std::string, std::less<>>& ValidationToolLaunch::bundleIDs()
{
    // A function-local static: built once, thread-safe, never changed.
    static const std::map<std::string, std::string, std::less<>> ids{
        {"ordwin", "net.kelvane.ordwin"},
        {"probitt", "kr.varn.probitt"},
        {"mendle", "net.kelvane.mendle"},
        {"pruvo", "net.kelvane.pruvo"},
    };
    return ids;
}

std::optional<std::string> ValidationToolLaunch::bundleID(std::string_view cli)
{
    // The map's transparent std::less<> lets find take the string_view without building a
    // std::string.
    const auto found = bundleIDs().find(cli);
    if (found == bundleIDs().end()) {
        return std::nullopt;
    }
    return found->second;
}
