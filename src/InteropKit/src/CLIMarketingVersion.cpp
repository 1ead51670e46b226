#include "InteropKit/CLIMarketingVersion.h"

#include "PackageIdentityKit/AppIdentityLocator.h"
#include "PlatformKit/Environment.h"
#include "PlatformKit/FileSystem.h"
#include "PlatformKit/PropertyList.h"
#include "PlatformKit/Text.h"

using namespace InteropKit;

namespace {

constexpr const char* shortVersionKey = "CFBundleShortVersionString";

// The Info.plist of the bundle whose Contents/<folderName> holds the executable.
std::optional<std::string> bundleVersionBeside(const std::string& executable, std::string_view folderName)
{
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
        std::string trimmed = PlatformKit::trimWhitespaceAndNewlines(*mainShortVersion);
        if (!trimmed.empty()) {
            return trimmed;
        }
    }
    return "1.0.0";
}

std::optional<std::string> CLIMarketingVersion::fromPlist(const std::string& path)
{
    const std::optional<nlohmann::json> plist = PlatformKit::readPropertyList(path);
    if (!plist || !plist->is_object()) {
        return std::nullopt;
    }
    const auto value = plist->find(shortVersionKey);
    if (value == plist->end() || !value->is_string()) {
        return std::nullopt;
    }
    std::string trimmed = PlatformKit::trimWhitespaceAndNewlines(value->get<std::string>());
    return trimmed.empty() ? std::nullopt : std::optional<std::string>(std::move(trimmed));
}

bool CLIMarketingVersion::isStub(std::string_view version)
{
    const std::string trimmed = PlatformKit::trimWhitespaceAndNewlines(version);
    return trimmed.empty() || trimmed == "0" || trimmed.starts_with("0.");
}
