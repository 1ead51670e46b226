/*
 * Judges from environment variables alone whether a graphical display can be expected, and
 * supplies the text to show when there is none.
 */
#include "Dorvale/LaunchCheck.h"

#include <array>
#include <string_view>

using namespace Dorvale;

bool LaunchCheck::hasGraphicalDisplay(const PlatformKit::EnvironmentMap& environment)
{
    static constexpr std::array<std::string_view, 3> variables = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    // One non-empty variable is enough; a variable set to an empty string counts as unset.
    for (const std::string_view name : variables) {
        if (const auto found = environment.find(std::string(name)); found != environment.end() && !found->second.empty()) {
            return true;
        }
    }
    return false;
}

std::string LaunchCheck::noDisplayMessage()
{
    return "Dorvale needs a graphical display (set DISPLAY or WAYLAND_DISPLAY); "
           "without one use the command-line tool: bash scripts/run.sh <command>, "
           "or Dorvale.app/Contents/Helpers/dorvale <command>\n";
}
