#include "DorvaleCore/FennexHostInstall.h"

#include "DorvaleCore/FennexPublicKey.h"
#include "DorvaleCore/SoftwareSyncError.h"

#include "VarnCoreKit/DownloadError.h"
#include "VarnCoreKit/HeldArchive.h"
#include "VarnCoreKit/InstallDestination.h"

#include "AppScanKit/AppScan.h"

#include "PlatformKit/Ed25519.h"
#include "PlatformKit/FileOperations.h"
#include "PlatformKit/SystemError.h"
#include "PlatformKit/TreeWalk.h"
#include "PlatformKit/FileSystem.h"
#include "PlatformKit/URL.h"
#include "PlatformKit/URLError.h"
#include "PlatformKit/Uuid.h"

#include <exception>
#include <filesystem>
#include <functional>
#include <iostream>
#include <system_error>

using namespace DorvaleCore;

namespace {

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
    VarnCoreKit::InstallDestination held(m_supportFolder, finding.appPath);
    const std::optional<std::string> publicKey = FennexPublicKey::declaredBy(finding.appPath);

    const PlatformKit::DownloadResponse download = m_downloader.download(url);
    const VarnCoreKit::HeldArchive zip(download.file, "host-fennex-" + PlatformKit::newUuidString() + ".zip",
                                       "warning: fennex host cleanup failed: ");
    const int status = download.response ? download.response->statusCode : 0;
    if (status < 200 || status > 299) {
        throw VarnCoreKit::DownloadError("Fennex zip HTTP " + std::to_string(status) + " " + url,
                                         VarnCoreKit::DownloadError::Kind::badStatus);
    }
    if (publicKey) {
        PlatformKit::verifyEd25519FileSignature(zip.path(), finding.edSignature.value_or(""), *publicKey);
    }
    // Unpacked beside the application, so the new bundle is flushed on the file system it
    // goes to and moves in by a rename; the working tree is named after the application,
    // so the next replacement of it sweeps what a killed one left.
    const std::string work = m_engine.unpackBeside(zip.path(), finding.appPath);
    const auto removeWork = [work] {
        std::error_code error;
        PlatformKit::removeTree(work, error);
        if (error) {
            std::cerr << "warning: fennex host cleanup failed: " << error.message() << '\n';
        }
    };
    // The replaced application ends up in the working tree, so where the engine defers the
    // old tree's deletion, the working tree goes with it.
    std::function<void()> deleteOldApp;
    VarnCoreKit::InstallDestination::Change change;
    if (m_engine.oldTreeRemoval()) {
        change.removeOldTreeLater = [&deleteOldApp](std::function<void()> deletion) {
            deleteOldApp = std::move(deletion);
        };
    }
    try {
        const auto found = findApp(work, finding.bundleID);
        if (!found) {
            throw VarnCoreKit::DownloadError("zip 안에 " + finding.bundleID + " 번들이 없다",
                                             VarnCoreKit::DownloadError::Kind::bundleNotInArchive);
        }
        held.replace(*found, change, [this](VarnCoreKit::InstallStep step) { m_engine.reportStep(step); });
    } catch (...) {
        removeWork();
        throw;
    }
    if (deleteOldApp) {
        m_engine.oldTreeRemoval()([deleteOldApp = std::move(deleteOldApp), removeWork] {
            deleteOldApp();
            removeWork();
        });
    } else {
        removeWork();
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
