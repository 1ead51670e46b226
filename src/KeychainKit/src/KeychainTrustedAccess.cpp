/*
 * Builds the trusted-access description for an app bundle and its command-line helper: a label
 * plus the paths of the executables found.
 */
#include "KeychainKit/KeychainTrustedAccess.h"

#include "PlatformKit/FileSystem.h"

#include <filesystem>
#include <system_error>
#include <utility>

using namespace KeychainKit;

KeychainTrustedAccess KeychainTrustedAccess::dualEntryControlPlane(const std::string& appBundlePath,
                                                                   const std::string& helperCLIPath,
                                                                   std::string label)
{
    KeychainTrustedAccess access{std::move(label), {}};
    const std::string executables = PlatformKit::appendingPathComponent(appBundlePath, "Contents/MacOS");
    std::error_code error;
    // The error_code overloads do not throw: a missing folder just ends the loop, leaving the
    // app's path out.
    for (std::filesystem::directory_iterator it(executables, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // Takes the first entry without a leading dot; directory order is unspecified, so the
        // folder should hold one such file.
        if (!name.starts_with('.')) {
            access.applicationPaths.push_back(PlatformKit::appendingPathComponent(executables, name));
            break;
        }
    }
    if (PlatformKit::isExecutableFile(helperCLIPath)) {
        access.applicationPaths.push_back(helperCLIPath);
    }
    return access;
}
