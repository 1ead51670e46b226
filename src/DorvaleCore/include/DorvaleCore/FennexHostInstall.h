#pragma once

#include "DorvaleCore/FennexHostOutdated.h"
#include "DorvaleCore/FennexZipDownloading.h"

#include "VarnCoreKit/AppPaths.h"
#include "VarnCoreKit/DownloadEngine.h"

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
    /// (insecureURL) for anything but https or plain http to a loopback host. When the
    /// installed application's Info.plist declares FXPublicEDKey, the finding's
    /// signature must verify over the zip before it is unpacked (PlatformKit::SignatureError
    /// otherwise). A status outside 200-299 is DownloadError (badStatus) "Fennex zip HTTP
    /// <status> <url>"; a zip without the finding's bundle is DownloadError
    /// (bundleNotInArchive) "zip 안에 <bundle id> 번들이 없다"; the downloader's, the
    /// unzip's and the file system's errors pass on. The application's place is held and
    /// replaced as every installed tree is (VarnCoreKit::InstallDestination): unpacked
    /// beside it, flushed, exchanged, the old bundle deleted last. Whatever happens, the
    /// zip and the working tree are removed, and on any failure the installed application
    /// is as it was.
    void apply(const FennexHostOutdated::Finding& finding) const;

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
