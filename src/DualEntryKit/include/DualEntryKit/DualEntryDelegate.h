#pragma once

#include "DualEntryKit/DualEntryProfile.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

/// The command-line tool's side of the dual entry: a command it does not handle itself
/// goes to the installed application's GUI executable, which replaces the tool's process.
namespace DualEntryKit::DualEntryDelegate {

/// "/Applications", then <home>/Applications.
[[nodiscard]] std::vector<std::string> candidateRoots(const std::string& home);

/// The first <root>/<name>.app/Contents/MacOS/<guiExecutableName> that is an executable
/// file, roots in order and bundle names in ascending order within a root; unreadable
/// roots are skipped. Without roots, candidateRoots of the user's home folder.
[[nodiscard]] std::optional<std::string> locateGUIExecutable(const DualEntryProfile& profile,
                                                             const std::optional<std::vector<std::string>>& roots);

/// A first argument that is present, not empty, no option and not handled locally.
[[nodiscard]] bool shouldDelegate(const std::optional<std::string>& firstArgument,
                                  const std::set<std::string>& handledLocally);

/// Sets the delegation marker and replaces this process with the located GUI executable,
/// passing `arguments` after its path. Returns (false) only when no GUI was found or the
/// exec failed; the marker then stays set when it got that far.
bool exec(const std::vector<std::string>& arguments, const DualEntryProfile& profile,
          const std::optional<std::vector<std::string>>& roots);

/// The two-line error for a hand-over that could not happen (no trailing line feed).
[[nodiscard]] std::string unavailableMessage(const DualEntryProfile& profile);

}  // namespace DualEntryKit::DualEntryDelegate
