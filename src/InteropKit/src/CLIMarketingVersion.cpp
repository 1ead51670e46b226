/*
 * Works out the version a command-line program reports. The Info.plist of a bundle that holds it
 * in Helpers comes first, then the version passed in by current for a program in MacOS, and
 * finally a fixed default.
 */
#include "InteropKit/CLIMarketingVersion.h"

#include "MarketingVersionKit/MarketingVersion.h"
#include "PackageIdentityKit/AppIdentityLocator.h"
#include "PlatformKit/Environment.h"
#include "PlatformKit/FileSystem.h"
#include "PlatformKit/Text.h"

using namespace InteropKit;

namespace {

// The Info.plist of the bundle whose Contents/<folderName> holds the executable.
std::optional<std::string> bundleVersionBeside(const std::string& executable, std::string_view folderName)
{
    // For "X.app/Contents/Helpers/tool" the folder is "X.app/Contents/Helpers", so the plist read
    // is "X.app/Contents/Info.plist". Any other parent folder name gives nothing.
    const std::string folder = PlatformKit::deletingLastPathComponent(executable);
    if (PlatformKit::lastPathComponent(folder) != folderName) {
        return std::nullopt;
    }
    return CLIMarketingVersion::fromPlist(PlatformKit::deletingLastPathComponent(folder) + "/Info.plist");
}

}  // namespace

std::string CLIMarketingVersion::current()
{
    const std::string processPath = PlatformKit::currentExecutablePath();
    // The main bundle declares a version only when the executable is an application's
    // Contents/MacOS program.
    return resolve(processPath, bundleVersionBeside(processPath, "MacOS"));
}

std::string CLIMarketingVersion::resolve(std::string_view processPath, const std::optional<std::string>& mainShortVersion)
{
    const std::string resolved = PackageIdentityKit::AppIdentityLocator::resolveExecutable(std::string(processPath));
    // A bundle's own version is taken as it stands, placeholder or not.
    if (auto version = bundleVersionBeside(resolved, "Helpers")) {
        return std::move(*version);
    }
    if (mainShortVersion) {
        // A blank version counts as missing and falls through to the default.
        std::string trimmed = PlatformKit::trimWhitespaceAndNewlines(*mainShortVersion);
        if (!trimmed.empty()) {
            return trimmed;
        }
    }
    return "1.0.0";
}

std::optional<std::string> CLIMarketingVersion::fromPlist(const std::string& path)
{
    const auto bytes = PlatformKit::readFile(path);
    // An unreadable file is not an error; it lets resolve move on to its next choice.
    if (!bytes) {
        return std::nullopt;
    }
    return MarketingVersionKit::MarketingVersion::shortVersion(*bytes);
}

// Blank text counts as a stub too. resolve does not apply this test.
bool CLIMarketingVersion::isStub(std::string_view version)
{
    return PlatformKit::trimWhitespaceAndNewlines(version).empty()
           || MarketingVersionKit::MarketingVersion::isDevelopmentPlaceholder(version);
}
