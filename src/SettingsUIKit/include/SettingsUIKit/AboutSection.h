#pragma once

#include "LocalizationKit/Bundle.h"

#include <optional>
#include <string>
#include <string_view>

namespace SettingsUIKit {

/// The about block's values: the application's name, version and build, and optionally
/// its bundle identifier.
struct AboutSection {
    /// The version line's format key: a text slot for each value, so a string table of
    /// the application could reword it; without an entry it shows as built.
    static constexpr std::string_view versionFormatKey = "v%@ (%@)";

    std::string appName;
    std::string shortVersion;
    std::string build;
    std::optional<std::string> bundleID;
    bool showBundleID = false;

    /// From the bundle's information dictionary, texts only: CFBundleDisplayName, else
    /// CFBundleName, else "App"; CFBundleShortVersionString and CFBundleVersion, each "0"
    /// when missing; the bundle's identifier.
    [[nodiscard]] static AboutSection fromBundle(const LocalizationKit::Bundle& bundle, bool showBundleID);

    /// "v1.4.0 (27)": the format filled with the version and build.
    [[nodiscard]] std::string versionLine(std::string_view format = versionFormatKey) const;
    /// The second line: the identifier when it is shown and not empty.
    [[nodiscard]] std::optional<std::string> bundleIDLine() const;

    bool operator==(const AboutSection&) const = default;
};

}  // namespace SettingsUIKit
