#pragma once

#include <optional>
#include <string>
#include <string_view>

/// The text of an XDG autostart entry (a desktop entry file) for one program.
namespace LaunchAtLoginKit::AutostartEntry {

/// What the login item needs to know of an existing entry.
struct Summary {
    std::optional<std::string> program;  ///< the first argument of Exec, unescaped
    bool hidden = false;                 ///< Hidden=true: the entry counts as deleted
    bool enabled = true;                 ///< X-GNOME-Autostart-enabled=false switches it off

    bool operator==(const Summary&) const = default;
};

/// An entry that starts the program with no arguments. Throws LoginItemError when the
/// path is not absolute or holds control characters (they cannot be written in Exec).
[[nodiscard]] std::string render(const std::string& programPath, std::string_view displayName);

/// Reads the keys of the [Desktop Entry] group; unknown keys and other groups are ignored.
[[nodiscard]] Summary summarize(std::string_view text);

}  // namespace LaunchAtLoginKit::AutostartEntry
