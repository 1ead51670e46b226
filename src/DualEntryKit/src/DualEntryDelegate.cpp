/*
 * Hands a command from the tool to the GUI executable by replacing the current process. The caller
 * asks shouldDelegate about the first argument, then calls exec, which searches the application
 * folders, sets the marker that DualEntryRules::isMisusedAsCLI accepts, and starts the GUI's file.
 * Control comes back from exec only on failure.
 */
#include "DualEntryKit/DualEntryDelegate.h"

#include "DualEntryKit/DualEntryRules.h"

#include "PlatformKit/Environment.h"
#include "PlatformKit/FileSystem.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>

using namespace DualEntryKit;

std::vector<std::string> DualEntryDelegate::candidateRoots(const std::string& home)
{
    return {"/Applications", home + "/Applications"};
}

std::optional<std::string> DualEntryDelegate::locateGUIExecutable(const DualEntryProfile& profile,
                                                                  const std::optional<std::vector<std::string>>& roots)
{
    const auto folders = roots ? *roots : candidateRoots(PlatformKit::homeDirectory());
    for (const auto& root : folders) {
        std::vector<std::string> names;
        std::error_code error;
        // With the error_code forms a missing or unreadable root throws nothing; it just yields no
        // names, and the next root is tried.
        for (std::filesystem::directory_iterator entry(root, error), end; !error && entry != end;
             entry.increment(error)) {
            names.push_back(entry->path().filename().string());
        }
        // Directory order is unspecified, so sorting makes the choice repeatable when several apps
        // hold such an executable. The order is by bytes: "B.app" comes before "a.app".
        std::sort(names.begin(), names.end());
        for (const auto& name : names) {
            if (!name.ends_with(".app")) {
                continue;
            }
            const std::string candidate = root + "/" + name + "/Contents/MacOS/" + profile.guiExecutableName;
            if (PlatformKit::isExecutableFile(candidate)) {
                return candidate;
            }
        }
    }
    return std::nullopt;
}

// With "version" handled locally, "sync" is delegated, while "version", "--help", an empty
// argument and no argument stay with the tool.
bool DualEntryDelegate::shouldDelegate(const std::optional<std::string>& firstArgument,
                                       const std::set<std::string>& handledLocally)
{
    return firstArgument && !firstArgument->empty() && !firstArgument->starts_with("-")
           && !handledLocally.contains(*firstArgument);
}

bool DualEntryDelegate::exec(const std::vector<std::string>& arguments, const DualEntryProfile& profile,
                             const std::optional<std::vector<std::string>>& roots)
{
    const auto executable = locateGUIExecutable(profile, roots);
    if (!executable) {
        return false;
    }
    // This must precede execv, which passes on the environment as it is at that moment. Without
    // the marker the GUI could take the command for misuse and exit.
    if (::setenv(std::string(DualEntryRules::delegationMarkerKey).c_str(),
                 std::string(DualEntryRules::delegationMarkerValue).c_str(), 1) != 0) {
        return false;
    }
    // The strings stay owned here; execv copies them into the new image.
    std::vector<std::string> owned;
    owned.reserve(arguments.size() + 1);
    // The GUI's path becomes argv[0], so `arguments` must not include the program name.
    owned.push_back(*executable);
    owned.insert(owned.end(), arguments.begin(), arguments.end());
    std::vector<char*> vector;
    vector.reserve(owned.size() + 1);
    // The pointers lead into the strings of `owned`, which must not change from here on. execv
    // also needs the closing null pointer.
    for (auto& argument : owned) {
        vector.push_back(argument.data());
    }
    vector.push_back(nullptr);
    ::execv(executable->c_str(), vector.data());
    // Reached only when execv failed, because on success this program no longer exists.
    return false;
}

// Meant for the case where locateGUIExecutable finds nothing. Two lines, with no line feed at the
// end.
std::string DualEntryDelegate::unavailableMessage(const DualEntryProfile& profile)
{
    return "error: '" + profile.guiExecutableName + "' 앱 본체를 찾지 못해 명령을 넘길 수 없다.\n"
           + "앱을 먼저 설치할 것: ordwin ship <app> release";
}
