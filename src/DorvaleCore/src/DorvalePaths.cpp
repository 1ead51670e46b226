/*
 * Builds paths into macOS application bundles, finds command-line tools and works out the monorepo
 * root. The bundle paths are only put together as text, while the tool lookup checks the disk for
 * an executable file.
 */
#include "DorvaleCore/DorvalePaths.h"

#include "AppScanKit/AppScan.h"

#include "InteropKit/HostPlatform.h"

#include "LocalizationKit/Bundle.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/UserDefaults.h"

using namespace DorvaleCore;

std::string DorvalePaths::applicationBundle(std::string_view name)
{
    return std::string(applicationsDirectory) + "/" + std::string(name) + ".app";
}

// Without an executable name the bundle's name serves for both, so "Foo" gives
// "/Foo.app/Contents/MacOS/Foo" under the applications folder.
std::string DorvalePaths::applicationMacOSExecutable(std::string_view bundleName,
                                                     const std::optional<std::string>& executable)
{
    return applicationBundle(bundleName) + "/Contents/MacOS/" + executable.value_or(std::string(bundleName));
}

std::string DorvalePaths::ordwinAppBinary()
{
    return applicationMacOSExecutable(ordwinAppBundleName);
}

// The first folder holding an executable of that name wins, so the order of the standard folders
// decides between two copies.
std::optional<std::string> DorvalePaths::lookupCLI(std::string_view name)
{
    for (const std::string& folder : InteropKit::HostPlatform::standardBinPaths()) {
        std::string candidate = folder + "/" + std::string(name);
        if (PlatformKit::isExecutableFile(candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

std::optional<std::string> DorvalePaths::resolvedMonorepoRoot()
{
    return resolvedMonorepoRoot(PlatformKit::UserDefaults(PlatformKit::UserDefaults::standardDomain));
}

std::optional<std::string> DorvalePaths::resolvedMonorepoRoot(const PlatformKit::UserDefaults& defaults)
{
    const std::string bundle = LocalizationKit::Bundle::main().path();
    // The bundle path is passed on only when it ends in ".app" with something before it; otherwise
    // the scan is told there is no application bundle.
    const bool isApplication = bundle.size() > 4 && bundle.ends_with(".app");
    return AppScanKit::AppScan::monorepoRoot(std::nullopt, defaults,
                                             isApplication ? std::optional<std::string>(bundle) : std::nullopt);
}
