#include "DorvaleCore/FennexHostInstall.h"

#include "DorvaleCore/FennexReleaseBinding.h"
#include "DorvaleCore/SoftwareSyncError.h"

#include "VarnCoreKit/DownloadError.h"
#include "VarnCoreKit/HeldArchive.h"

#include "AppScanKit/AppScan.h"

#include "PlatformKit/Ed25519.h"
#include "PlatformKit/FileOperations.h"
#include "PlatformKit/FileSystem.h"
#include "PlatformKit/TreeWalk.h"
#include "PlatformKit/URL.h"
#include "PlatformKit/URLError.h"

#include <exception>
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

// The installed application as the update is judged against: what it declares now, or,
// when it is gone, what the scan read of it. Throws when it cannot be judged, so the key
// check is never skipped for want of a look.
std::optional<FennexReleaseBinding::BundleFacts> judgeInstalled(const FennexHostOutdated::Finding& finding)
{
    if (PlatformKit::fileExists(finding.appPath)) {
        return FennexReleaseBinding::readInstalled(finding.appPath, finding.appPath);
    }
    if (!finding.scanned) {
        throw FennexReleaseBinding::cannotJudge(finding.appPath, "it is gone and no scan read it");
    }
    return std::nullopt;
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
    const std::optional<FennexReleaseBinding::BundleFacts> installed = judgeInstalled(finding);
    const std::optional<std::string> publicKey = installed ? installed->publicKey : finding.scannedPublicKey;

    const PlatformKit::DownloadResponse download = m_downloader.download(url, finding.enclosureLength);
    std::optional<VarnCoreKit::HeldArchive> zip(std::in_place, download, VarnCoreKit::HeldArchive::hostArchiveName(),
                                                "warning: fennex host cleanup failed: ");
    const int status = download.response ? download.response->statusCode : 0;
    if (status < 200 || status > 299) {
        throw VarnCoreKit::DownloadError("Fennex zip HTTP " + std::to_string(status) + " " + url,
                                         VarnCoreKit::DownloadError::Kind::badStatus);
    }
    // The check and the unpacking read the one open file the download wrote.
    if (publicKey) {
        PlatformKit::verifyEd25519FileSignature(zip->descriptor(), zip->path(), finding.edSignature.value_or(""),
                                                *publicKey);
    }
    // Unpacked beside the application, so the new bundle is flushed on the file system it
    // goes to and moves in by a rename; the working tree is named after the application,
    // so the next replacement of it sweeps what a killed one left.
    const std::string work = m_engine.unpackBeside(zip->descriptor(), zip->path(), finding.appPath);
    zip.reset();  // the zip goes before the working tree
    const auto removeWork = [work] {
        std::error_code error;
        PlatformKit::removeTree(work, error);
        if (error) {
            std::cerr << "warning: fennex host cleanup failed: " << error.message() << '\n';
        }
    };

    ReplaceOptions options{.held = &held, .hook = [this](VarnCoreKit::InstallStep step) { m_engine.reportStep(step); }};
    // Deleted with the replaced application, before the note goes: a kill while it is
    // deleted leaves it to the next command that settles, whichever it is.
    options.change.workFolder = work;
    if (publicKey) {
        // The signature vouches for the zip, not for the feed's words about it.
        options.acceptBundle = [&finding, &installed](const std::string& bundle) {
            const std::optional<FennexReleaseBinding::BundleFacts> unpacked = FennexReleaseBinding::read(bundle);
            FennexReleaseBinding::requireOffered(unpacked, finding.publishedBuild, finding.publishedShort);
            if (installed) {
                FennexReleaseBinding::requireNotOlder(*unpacked, *installed);
            }
        };
    }
    // The replaced application ends up in the working tree, so where the engine defers the
    // old tree's deletion, the working tree goes with it.
    options.change.removeOldTreeLater = m_engine.oldTreeRemoval();
    try {
        replaceInstalledApp(finding.appPath, work, finding.bundleID, options);
    } catch (...) {
        removeWork();
        throw;
    }
}

void FennexHostInstall::replaceInstalledApp(const std::string& destination, const std::string& extractedRoot,
                                            const std::string& bundleID, const ReplaceOptions& options)
{
    const auto found = findApp(extractedRoot, bundleID);
    if (!found) {
        throw VarnCoreKit::DownloadError("zip 안에 " + bundleID + " 번들이 없다",
                                         VarnCoreKit::DownloadError::Kind::bundleNotInArchive);
    }
    std::optional<VarnCoreKit::InstallDestination> ownHold;
    VarnCoreKit::InstallDestination& held =
        options.held ? *options.held : ownHold.emplace(VarnCoreKit::AppPaths::support(), destination);
    if (options.acceptBundle) {
        options.acceptBundle(*found);
    }
    held.replace(*found, options.change, options.hook);
}

void FennexHostInstall::replaceInstalledApp(const std::string& destination, const std::string& extractedRoot,
                                            const std::string& bundleID)
{
    replaceInstalledApp(destination, extractedRoot, bundleID, ReplaceOptions{});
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
