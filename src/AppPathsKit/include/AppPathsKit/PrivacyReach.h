#pragma once

#include <array>
#include <string>
#include <string_view>

/// Whether a path lies in one of the home folders that the desktop's privacy protection
/// guards, so the windowed application can say why it cannot read a file that the
/// command-line tool reads. Links are resolved first: a link from an open folder into a
/// protected one counts as protected.
namespace AppPathsKit::PrivacyReach {

/// Folders directly below the home folder, compared exactly (case-sensitive).
inline constexpr std::array<std::string_view, 3> protectedHomeDirectories = {"Documents", "Desktop", "Downloads"};

/// True when this process is the windowed application (its executable lies in an
/// application bundle's Contents/MacOS and the bundle has an identifier).
[[nodiscard]] bool isWindowedApp();

/// The path with symbolic links resolved component by component, each link followed at
/// most `depth` times (a relative destination against the link's own folder), the result
/// of each step standardized. An empty path gives "".
[[nodiscard]] std::string resolving(std::string_view path, int depth);

/// True when the path, links resolved (depth 8), lies in or is a protected folder of
/// `home`. The home folder is standardized but its links are not resolved.
[[nodiscard]] bool isProtected(std::string_view path, std::string_view home);

/// `windowed && isProtected(path, home)`; the path is not looked at when not windowed.
[[nodiscard]] bool mayBlock(std::string_view path, std::string_view home, bool windowed);

/// "<last component> 는 보호 폴더(~/Documents 등) 아래라 창에서 읽을 수 없다 — 터미널 CLI 로는 보인다"
[[nodiscard]] std::string explanation(std::string_view path);

}  // namespace AppPathsKit::PrivacyReach
