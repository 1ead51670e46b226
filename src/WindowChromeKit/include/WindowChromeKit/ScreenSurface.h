#pragma once

#include "PlatformKit/Json.h"

#include <nlohmann/json.hpp>

#include <array>
#include <string>
#include <string_view>

namespace WindowChromeKit {

/// One pane of a split-view window: its stable identifier (the column's accessibility
/// identifier), a short title, where its content is built, and the command-line
/// arguments that print the same data.
struct ScreenSurface {
    std::string id;
    std::string title;
    std::string source;
    std::string readCommand;

    /// {"id","title","source","readCommand"} in that order.
    [[nodiscard]] PlatformKit::JsonValue toJson() const;
    /// All four keys required and texts; other keys ignored. Throws PlatformKit::JsonDecodeError.
    [[nodiscard]] static ScreenSurface fromJson(const nlohmann::json& json);

    bool operator==(const ScreenSurface&) const = default;
};

/// The three panes of one window.
struct ThreeColumnSurfaces {
    ScreenSurface sidebar;
    ScreenSurface content;
    ScreenSurface inspector;

    /// Ids app + ".sidebar" / ".content" / ".inspector" (the app word as given), one
    /// shared read command.
    [[nodiscard]] static ThreeColumnSurfaces make(const std::string& app, const std::string& readCommand,
                                                  const std::string& sidebarSource, const std::string& contentSource,
                                                  const std::string& inspectorSource, const std::string& sidebarTitle,
                                                  const std::string& contentTitle, const std::string& inspectorTitle);
    /// The catalogs' derivation from the calling view's source-file identifier
    /// ("Module/File"): the app word is its first non-empty "/"-piece, else "app"; titles
    /// are the pane words; every source is `file`; the read command "status --json".
    [[nodiscard]] static ThreeColumnSurfaces fromFile(std::string_view file);

    /// sidebar, content, inspector.
    [[nodiscard]] std::array<ScreenSurface, 3> all() const { return {sidebar, content, inspector}; }

    bool operator==(const ThreeColumnSurfaces&) const = default;
};

}  // namespace WindowChromeKit
