#pragma once

#include "DorvaleCore/FennexZipDownloading.h"
#include "DorvaleCore/SoftwareProductRow.h"

#include "VarnCoreKit/DownloadEngine.h"
#include "VarnCoreKit/Folder.h"
#include "VarnCoreKit/InstallationStore.h"

#include <string>

namespace DorvaleCore {

/// Installs or updates a store product from the zip its update feed offers: download,
/// safe unpack into the product's folder of the install folder (the same folder the
/// store bundle would use), and an installation record with the zip's digest. The feed
/// declares no digest, so the digest is only recorded.
class NativeFennexInstall final {
public:
    /// Both must outlive this object.
    NativeFennexInstall(const VarnCoreKit::DownloadEngine& engine, const FennexZipDownloading& downloader)
        : m_engine(engine), m_downloader(downloader)
    {
    }
    NativeFennexInstall(const NativeFennexInstall&) = delete;
    NativeFennexInstall& operator=(const NativeFennexInstall&) = delete;

    /// Refuses, before any request, a zip URL that does not parse
    /// (SoftwareSyncError::invalidBaseURL) or is neither https nor plain http to this
    /// machine (DownloadError insecureURL). A status outside 2xx is a DownloadError
    /// badStatus ("Fennex zip HTTP <status> <url>", status 0 when the answer was not
    /// HTTP). The installed copy is the one the installation store records for the folder
    /// and product (whatever its folder is named now); when it declares FXPublicEDKey, the
    /// row's signature must verify over the zip (else PlatformKit::SignatureError), the
    /// unpacked app must carry the build and the version the feed gives, whichever it gives
    /// (else DownloadError versionMismatch), and its build must be no older than the
    /// installed one (else DownloadError olderBuild; the same build reinstalls). An
    /// installed copy whose Info.plist cannot be read, or that holds not exactly one app,
    /// refuses the update (DownloadError unverifiableInstall). The download is bounded by
    /// the feed's length (`fennexLength`), or without one by the bound for an undeclared
    /// size; the install folder is created only once the download succeeded. The
    /// product's folder is held and replaced as every installed tree is
    /// (VarnCoreKit::InstallDestination); after a rename the old folder goes in the same
    /// change. Otherwise the downloader's, the engine's and the store's errors pass
    /// through; on any failure the folder and the record are as they were, and the
    /// downloaded zip is removed on every path.
    void run(const SoftwareProductRow& product, const std::string& zipURL, const VarnCoreKit::Folder& folder,
             VarnCoreKit::InstallationStore& installations) const;

private:
    const VarnCoreKit::DownloadEngine& m_engine;
    const FennexZipDownloading& m_downloader;
};

}  // namespace DorvaleCore
