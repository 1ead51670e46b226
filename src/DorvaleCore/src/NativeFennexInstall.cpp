#include "DorvaleCore/NativeFennexInstall.h"

#include "DorvaleCore/FennexReleaseBinding.h"
#include "DorvaleCore/SoftwareSyncError.h"

#include "VarnCoreKit/DownloadError.h"
#include "VarnCoreKit/HeldArchive.h"
#include "VarnCoreKit/InstallDestination.h"
#include "VarnCoreKit/ProductDestinations.h"
#include "VarnCoreKit/Installation.h"
#include "VarnCoreKit/JSONStores.h"
#include "VarnCoreKit/ProgramSlug.h"

#include "PlatformKit/Ed25519.h"
#include "PlatformKit/FileOperations.h"
#include "PlatformKit/FileSystem.h"
#include "PlatformKit/URL.h"
#include "PlatformKit/URLError.h"
#include "PlatformKit/URLSession.h"

#include <filesystem>
#include <optional>
#include <system_error>

using namespace DorvaleCore;
using VarnCoreKit::DownloadError;

namespace {

// The one application a product's tree holds: its non-hidden "*.app" folders (links not
// followed). Anything but exactly one cannot be judged.
std::optional<std::string> singleApp(const std::string& tree)
{
    std::optional<std::string> found;
    std::error_code error;
    for (std::filesystem::directory_iterator it(tree, error); !error && it != std::filesystem::directory_iterator();
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        std::error_code ignored;
        if (name.starts_with('.') || !name.ends_with(".app") || it->is_symlink(ignored) || !it->is_directory(ignored)) {
            continue;
        }
        if (found) {
            return std::nullopt;
        }
        found = it->path().string();
    }
    return error ? std::nullopt : found;
}

// The installed copy's one application, judged: its update key and build. Throws when
// the copy cannot be judged, so an update never goes on unchecked for want of a look.
FennexReleaseBinding::BundleFacts judgeInstalled(const std::string& tree)
{
    const std::optional<std::string> app = singleApp(tree);
    if (!app) {
        throw FennexReleaseBinding::cannotJudge(tree, "not exactly one application");
    }
    return FennexReleaseBinding::readInstalled(*app, tree);
}

// A signature vouches for the zip, not for the feed's words about it: the unpacked
// application must be the release the feed offers, and no older than the installed one,
// so an old signed zip can pass neither for a newer release nor for an update.
void requireOfferedRelease(const std::string& staged, const SoftwareProductRow& product,
                           const FennexReleaseBinding::BundleFacts& installed)
{
    const std::optional<std::string> app = singleApp(staged);
    const std::optional<FennexReleaseBinding::BundleFacts> unpacked =
        app ? FennexReleaseBinding::read(*app) : std::nullopt;
    FennexReleaseBinding::requireOffered(unpacked, product.fennexBuild, product.fennexShortVersion);
    FennexReleaseBinding::requireNotOlder(*unpacked, installed);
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
    const std::string folderPath = PlatformKit::standardizedPath(folder.path);

    // The installed copy is the one the store records, under whatever name it had then.
    std::optional<VarnCoreKit::ProductDestinations> held;
    const std::optional<VarnCoreKit::Installation> current =
        VarnCoreKit::ProductDestinations::holdForInstall(held, installations, folder, product.productId, slug);
    VarnCoreKit::InstallDestination& destination = *held->named(slug);
    const std::string installed = current ? current->installDirectory(folder) : destination.path();
    const bool hasInstalledCopy = PlatformKit::isDirectory(installed);
    const std::optional<FennexReleaseBinding::BundleFacts> installedFacts =
        hasInstalledCopy ? std::optional(judgeInstalled(installed)) : std::nullopt;
    const std::optional<std::string> publicKey = installedFacts ? installedFacts->publicKey : std::nullopt;

    // Only the feed's own length bounds the zip: the store's size is of another bundle.
    const PlatformKit::DownloadResponse downloaded = m_downloader.download(zipURL, product.fennexLength);
    const VarnCoreKit::HeldArchive archive(downloaded, VarnCoreKit::HeldArchive::feedArchiveName(product.productId),
                                           "warning: fennex zip cleanup failed: ");
    const int status = downloaded.response ? downloaded.response->statusCode : 0;
    if (!downloaded.response || status < 200 || status >= 300) {
        throw DownloadError("Fennex zip HTTP " + std::to_string(status) + " " + zipURL, DownloadError::Kind::badStatus);
    }
    // Only now, so a failed download leaves no empty install folder behind.
    PlatformKit::ensureOwnFolder(folderPath, 0755);

    // An app that names its update key takes only zips signed with it.
    // The check and the unpacking read the one open file the download wrote.
    if (publicKey) {
        PlatformKit::verifyEd25519FileSignature(archive.descriptor(), archive.path(),
                                                product.fennexEdSignature.value_or(""), *publicKey);
    }
    // Taken while the bytes arrived where the downloader could: the zip is not read again.
    const std::string digest = downloaded.sha256.empty() ? m_engine.sha256Hex(archive.path()) : downloaded.sha256;
    const std::string staged = m_engine.unpackBeside(archive.descriptor(), archive.path(), destination.path());
    try {
        if (publicKey) {
            requireOfferedRelease(staged, product, *installedFacts);
        }
    } catch (...) {
        std::error_code ignored;
        PlatformKit::removeTree(staged, ignored);
        throw;
    }
    VarnCoreKit::InstallDestination::Change change{.record = VarnCoreKit::Installation{
                                                       .folderId = folder.id,
                                                       .productId = product.productId,
                                                       .slug = slug,
                                                       .name = product.name,
                                                       .bundleSha256 = digest,
                                                       .installedAt = VarnCoreKit::JSONStores::currentMoment(),
                                                       .sizeBytes = product.sizeBytes.value_or(0),
                                                   },
                                                   .retire = current && current->slug != slug
                                                                 ? std::optional(installed)
                                                                 : std::nullopt};
    change.removeOldTreeLater = m_engine.oldTreeRemoval();
    destination.replace(staged, change, [this](VarnCoreKit::InstallStep step) { m_engine.reportStep(step); });
}
