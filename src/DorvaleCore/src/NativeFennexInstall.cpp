#include "DorvaleCore/NativeFennexInstall.h"

#include "DorvaleCore/FennexPublicKey.h"
#include "DorvaleCore/SoftwareSyncError.h"

#include "VarnCoreKit/DownloadError.h"
#include "VarnCoreKit/Installation.h"
#include "VarnCoreKit/JSONStores.h"
#include "VarnCoreKit/ProgramSlug.h"

#include "PlatformKit/Ed25519.h"
#include "PlatformKit/FileSystem.h"
#include "PlatformKit/StandardStreams.h"
#include "PlatformKit/SystemError.h"
#include "PlatformKit/URL.h"
#include "PlatformKit/URLError.h"
#include "PlatformKit/URLSession.h"
#include "PlatformKit/Uuid.h"

#include <cerrno>
#include <cstdio>

using namespace DorvaleCore;
using VarnCoreKit::DownloadError;

namespace {

// The downloaded zip, removed when the install ends whichever way it ends.
class DownloadedArchive final {
public:
    explicit DownloadedArchive(std::string path) : m_path(std::move(path)) {}
    ~DownloadedArchive()
    {
        if (std::remove(m_path.c_str()) != 0) {
            PlatformKit::writeToStandardError("warning: fennex zip cleanup failed: " + PlatformKit::errnoText(errno)
                                              + "\n");
        }
    }
    DownloadedArchive(const DownloadedArchive&) = delete;
    DownloadedArchive& operator=(const DownloadedArchive&) = delete;

    [[nodiscard]] const std::string& path() const { return m_path; }

    // Gives the archive its own name beside where the download put it. Throws
    // PlatformKit::FileError; the archive is removed either way in the end.
    void rename(const std::string& name)
    {
        const std::string renamed =
            PlatformKit::appendingPathComponent(PlatformKit::deletingLastPathComponent(m_path), name);
        if (std::rename(m_path.c_str(), renamed.c_str()) != 0) {
            const int error = errno;
            throw PlatformKit::FileError("Cannot move " + m_path + " to " + renamed + ": " + PlatformKit::errnoText(error),
                                         PlatformKit::FileError::kindForErrno(error));
        }
        m_path = renamed;
    }

private:
    std::string m_path;
};

// The update key the product's installed app declares, when there is one.
std::optional<std::string> installedPublicKey(const VarnCoreKit::InstallationStore& installations,
                                              const VarnCoreKit::Folder& folder, const std::string& slug)
{
    const VarnCoreKit::Installation existing{.folderId = folder.id, .slug = slug};
    if (!PlatformKit::isDirectory(existing.installDirectory(folder))) {
        return std::nullopt;  // a first install
    }
    const std::string app = installations.launchURL(existing, folder);
    if (!app.ends_with(".app")) {
        return std::nullopt;
    }
    return FennexPublicKey::declaredBy(app);
}

}  // namespace

void NativeFennexInstall::run(const SoftwareProductRow& product, const std::string& zipURL,
                              const VarnCoreKit::Folder& folder, VarnCoreKit::InstallationStore& installations) const
{
    if (const auto parsed = PlatformKit::URL::parse(zipURL); !parsed || parsed->host().empty()) {
        throw SoftwareSyncError::invalidBaseURL(zipURL);
    }
    try {
        (void)PlatformKit::URLSession::loadableURL(zipURL);
    } catch (const PlatformKit::URLError&) {
        // A first install has no key to check the zip against: the transport is all
        // that vouches for it.
        throw DownloadError("Fennex zip must come over https: " + zipURL, DownloadError::Kind::insecureURL);
    }
    const std::string slug = VarnCoreKit::ProgramSlug::make(product.productId, product.name);
    const std::optional<std::string> publicKey = installedPublicKey(installations, folder, slug);

    const PlatformKit::DownloadResponse downloaded = m_downloader.download(zipURL, product.sizeBytes);
    DownloadedArchive archive(downloaded.file);
    const int status = downloaded.response ? downloaded.response->statusCode : 0;
    if (!downloaded.response || status < 200 || status >= 300) {
        throw DownloadError("Fennex zip HTTP " + std::to_string(status) + " " + zipURL, DownloadError::Kind::badStatus);
    }
    archive.rename("fennex-" + std::to_string(product.productId) + "-" + PlatformKit::newUuidString() + ".zip");

    // An app that names its update key takes only zips signed with it.
    if (publicKey) {
        PlatformKit::verifyEd25519FileSignature(archive.path(), product.fennexEdSignature.value_or(""), *publicKey);
    }
    const std::string destination =
        PlatformKit::appendingPathComponent(PlatformKit::standardizedPath(folder.path), slug);
    const std::string digest = m_engine.sha256Hex(archive.path());
    m_engine.unzip(archive.path(), destination);
    installations.record(VarnCoreKit::Installation{
        .folderId = folder.id,
        .productId = product.productId,
        .slug = slug,
        .name = product.name,
        .bundleSha256 = digest,
        .installedAt = VarnCoreKit::JSONStores::currentMoment(),
        .sizeBytes = product.sizeBytes.value_or(0),
    });
}
