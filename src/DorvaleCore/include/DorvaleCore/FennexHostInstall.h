#pragma once

#include "DorvaleCore/FennexHostOutdated.h"
#include "DorvaleCore/FennexZipDownloading.h"

#include "VarnCoreKit/AppPaths.h"
#include "VarnCoreKit/DownloadEngine.h"
#include "VarnCoreKit/InstallDestination.h"

#include <functional>
#include <optional>
#include <string>

namespace DorvaleCore {

/// Brings an installed application up to the release a finding names: downloads the
/// zip, checks it, unpacks it beside the application and puts the bundle with the
/// finding's bundle id in the application's place. A running application is not quit:
/// it goes on running from its old files. One value may apply any number of findings;
/// two applies at once must name different applications.
class FennexHostInstall final {
public:
    /// Both must outlive this value. The replacement's lock and note live in
    /// `supportFolder` (the store client's support folder unless a test names another).
    FennexHostInstall(const VarnCoreKit::DownloadEngine& engine, const FennexZipDownloading& downloader,
                      std::string supportFolder = VarnCoreKit::AppPaths::support())
        : m_engine(engine), m_downloader(downloader), m_supportFolder(std::move(supportFolder)) {}
    FennexHostInstall(const FennexHostInstall&) = delete;
    FennexHostInstall& operator=(const FennexHostInstall&) = delete;

    /// Replaces the application at the finding's appPath (or puts it there when it is
    /// gone) with the release at its enclosureURL. Refused before any request:
    /// SoftwareSyncError::invalidBaseURL for a text that is no URL, DownloadError
    /// (insecureURL) for anything but https or plain http to a loopback host, and
    /// DownloadError (unverifiableInstall) for an application that cannot be judged: one
    /// whose Info.plist cannot be read, or one that is gone when no scan read it. The
    /// update key is the one the installed application declares (FXPublicEDKey), or for an
    /// application gone since the scan the one the scan read. With a key, the finding's
    /// signature must verify over the zip before it is unpacked (PlatformKit::SignatureError
    /// otherwise), the unpacked bundle must carry the finding's build and, when the feed
    /// gives one, its short version (DownloadError versionMismatch), and its build must be
    /// no older than the installed one (DownloadError olderBuild). The enclosure's length
    /// bounds the download (without one, the bound for an undeclared size). A status
    /// outside 200-299 is DownloadError (badStatus) "Fennex zip HTTP <status> <url>"; the
    /// downloader's, the unzip's and the file system's errors pass on. The zip is unpacked
    /// beside the application and put in its place by replaceInstalledApp(); whatever
    /// happens, the zip and then the working tree are removed, and on any failure the
    /// installed application is as it was.
    void apply(const FennexHostOutdated::Finding& finding) const;

    /// How a replacement is held and watched; the defaults hold the destination in the
    /// store client's support folder, accept any bundle and delete the replaced one at once.
    struct ReplaceOptions {
        /// The destination, already held by the caller; absent: held for the replacement.
        VarnCoreKit::InstallDestination* held = nullptr;
        /// Sees the found bundle before it is put in place; throws to refuse it.
        std::function<void(const std::string& bundle)> acceptBundle{};
        VarnCoreKit::InstallDestination::Change change{};
        VarnCoreKit::InstallDestination::StepHook hook{};
    };

    /// Puts the bundle with the bundle id found below extractedRoot (findApp) at
    /// destination: in the installed application's place, or there when nothing is
    /// installed, as every installed tree is replaced (VarnCoreKit::InstallDestination:
    /// flushed, exchanged, the old bundle deleted last). extractedRoot must lie on the
    /// destination's file system (apply() unpacks beside it); the replaced bundle ends up
    /// in its place inside it. A root without the bundle is DownloadError
    /// (bundleNotInArchive) "zip 안에 <bundle id> 번들이 없다"; the file system's and the
    /// options' errors pass on, with the installed application as it was.
    static void replaceInstalledApp(const std::string& destination, const std::string& extractedRoot,
                                    const std::string& bundleID, const ReplaceOptions& options);
    /// The same with the default options.
    static void replaceInstalledApp(const std::string& destination, const std::string& extractedRoot,
                                    const std::string& bundleID);

    /// The first real folder below root (any depth, hidden ones included) whose name ends
    /// in ".app" and whose Contents/Info.plist names the bundle id; bundles are not
    /// descended into and symbolic links are not followed. Absent when there is none or
    /// root cannot be walked.
    [[nodiscard]] static std::optional<std::string> findApp(const std::string& root, const std::string& bundleID);

private:
    const VarnCoreKit::DownloadEngine& m_engine;
    const FennexZipDownloading& m_downloader;
    std::string m_supportFolder;
};

}  // namespace DorvaleCore
