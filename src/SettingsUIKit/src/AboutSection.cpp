/*
 * Gathers an app's name, version and identifier from its bundle and forms the lines that show
 * them.
 */
#include "SettingsUIKit/AboutSection.h"

#include "LocalizationKit/CLILocalization.h"

using namespace SettingsUIKit;

AboutSection AboutSection::fromBundle(const LocalizationKit::Bundle& bundle, bool showBundleID)
{
    AboutSection about;
    about.appName = bundle.infoString("CFBundleDisplayName").value_or(bundle.infoString("CFBundleName").value_or("App"));
    about.shortVersion = bundle.infoString("CFBundleShortVersionString").value_or("0");
    about.build = bundle.infoString("CFBundleVersion").value_or("0");
    about.bundleID = bundle.bundleIdentifier();
    about.showBundleID = showBundleID;
    return about;
}

std::string AboutSection::versionLine(std::string_view format) const
{
    // The order matters: the short version is the first slot value, the build the second.
    return LocalizationKit::CLILocalization::substituteSlots(format, {shortVersion, build});
}

std::optional<std::string> AboutSection::bundleIDLine() const
{
    // An empty identifier counts as absent, so the caller gets no blank line to show.
    if (!showBundleID || !bundleID || bundleID->empty()) {
        return std::nullopt;
    }
    return bundleID;
}
