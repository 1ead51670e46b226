#include "DorvaleCore/FennexHostInstall.h"

#include "DorvaleCore/FennexPublicKey.h"
#include "DorvaleCore/SoftwareSyncError.h"

#include "VarnCoreKit/DownloadError.h"

#include "AppScanKit/AppScan.h"
#include "StateRootKit/HostPaths.h"

#include "PlatformKit/Ed25519.h"
#include "PlatformKit/FileSystem.h"
#include "PlatformKit/FileOperations.h"
#include "PlatformKit/SystemError.h"
#include "PlatformKit/TreeWalk.h"
#include "PlatformKit/URL.h"
#include "PlatformKit/URLError.h"
#include "PlatformKit/Uuid.h"

#include <cerrno>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string_view>
#include <system_error>

using namespace DorvaleCore;

namespace {

constexpr std::string_view temporaryPrefix = "host-fennex-";

/// <lead>host-fennex-<UUID><suffix>
std::string temporaryName(std::string_view lead, std::string_view suffix)
{
    std::string name(lead);
    name += temporaryPrefix;
    name += PlatformKit::newUuidString();
    name += suffix;
    return name;
}

void removeOrWarn(const std::string& path)
{
    std::error_code error;
    PlatformKit::removeTree(path, error);
    if (error) {
        std::cerr << "warning: fennex host cleanup failed: " << error.message() << '\n';
    }
}

bool namesBundle(const std::string& bundlePath, const std::string& bundleID)
{
    const auto identifier = AppScanKit::AppScan::string("CFBundleIdentifier", bundlePath + "/Contents/Info.plist");
    return identifier && *identifier == bundleID;
}

}  // namespace

void FennexHostInstall::apply(const FennexHostOutdated::Finding& finding) const
{
    const std::string& url = finding.enclosureURL;
    if (!PlatformKit::URL::parse(url)) {
        throw SoftwareSyncError::invalidBaseURL(url);
    }
    try {
        (void)PlatformKit::URLSession::loadableURL(url);
    } catch (const PlatformKit::URLError&) {
        // Without a key to check, the transport is all that vouches for the zip.
        throw VarnCoreKit::DownloadError("Fennex zip must come over https: " + url,
                                         VarnCoreKit::DownloadError::Kind::insecureURL);
    }
    const std::optional<std::string> publicKey = FennexPublicKey::declaredBy(finding.appPath);

    const PlatformKit::DownloadResponse download = m_downloader.download(url);
    std::string zip = download.file;
    try {
        const int status = download.response ? download.response->statusCode : 0;
        if (status < 200 || status > 299) {
            throw VarnCoreKit::DownloadError("Fennex zip HTTP " + std::to_string(status) + " " + url,
                                             VarnCoreKit::DownloadError::Kind::badStatus);
        }
        const std::string named = PlatformKit::appendingPathComponent(
            PlatformKit::deletingLastPathComponent(zip), temporaryName("", ".zip"));
        if (std::rename(zip.c_str(), named.c_str()) != 0) {
            PlatformKit::throwFileError("Cannot move the download to", named, errno);
        }
        zip = named;
    } catch (...) {
        removeOrWarn(zip);
        throw;
    }

    const std::string work = PlatformKit::appendingPathComponent(StateRootKit::HostPaths::temporaryDirectory(),
                                                                 temporaryName("", ""));
    std::exception_ptr failure;
    try {
        if (publicKey) {
            PlatformKit::verifyEd25519FileSignature(zip, finding.edSignature.value_or(""), *publicKey);
        }
        m_engine.unzip(zip, work);
        replaceInstalledApp(finding.appPath, work, finding.bundleID);
    } catch (...) {
        failure = std::current_exception();
    }
    removeOrWarn(zip);
    removeOrWarn(work);
    if (failure) {
        std::rethrow_exception(failure);
    }
}

std::optional<std::string> FennexHostInstall::findApp(const std::string& root, const std::string& bundleID)
{
    // A folder of the archive that cannot be listed is passed over: the bundle may lie
    // behind it.
    std::optional<std::string> found;
    PlatformKit::walkTree(root, [&](const std::string& path, bool isFolder) {
        // A link named like a bundle is not one; the walk never follows links.
        if (!isFolder || !path.ends_with(".app")) {
            return PlatformKit::WalkStep::descend;
        }
        if (namesBundle(path, bundleID)) {
            found = path;
            return PlatformKit::WalkStep::stop;
        }
        return PlatformKit::WalkStep::skipChildren;
    });
    return found;
}

void FennexHostInstall::replaceInstalledApp(const std::string& destination, const std::string& extractedRoot,
                                            const std::string& bundleID)
{
    const auto found = findApp(extractedRoot, bundleID);
    if (!found) {
        throw VarnCoreKit::DownloadError("zip 안에 " + bundleID + " 번들이 없다",
                                         VarnCoreKit::DownloadError::Kind::bundleNotInArchive);
    }
    // Beside the destination, so the swap is a rename on one file system wherever the
    // archive was unpacked.
    const std::string staged = PlatformKit::appendingPathComponent(PlatformKit::deletingLastPathComponent(destination),
                                                                   temporaryName(".", ""));
    PlatformKit::copyItem(*found, staged);
    try {
        VarnCoreKit::DownloadEngine::swapIn(staged, destination);
    } catch (...) {
        removeOrWarn(staged);
        throw;
    }
    removeOrWarn(staged);  // now the old application, when there was one
}
