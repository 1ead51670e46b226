#include "FennexUpdateKit/FennexUpdater.h"

#include "MarketingVersionKit/BuildNumber.h"

#include "LocalizationKit/Bundle.h"

#include "VarnCoreKit/DownloadBounds.h"
#include "VarnCoreKit/HeldArchive.h"
#include "AppScanKit/AppScan.h"
#include "VarnCoreKit/InstallDestination.h"

#include "PlatformKit/Ed25519.h"
#include "PlatformKit/FileSystem.h"
#include "PlatformKit/FileOperations.h"

#include <cmath>
#include <filesystem>

using namespace FennexUpdateKit;
using MarketingVersionKit::FennexAppcast::Release;

namespace {

// Seconds a feed check may take in all (each read may idle for 30 s).
constexpr double feedDeadlineSeconds = 60;

/// Removes a file or tree when it goes out of scope; what is left over is only clutter.
class Leftover final {
public:
    explicit Leftover(std::string path) : m_path(std::move(path)) {}
    ~Leftover()
    {
        if (!m_path.empty()) {
            std::error_code ignored;
            PlatformKit::removeTree(m_path, ignored);
        }
    }
    Leftover(const Leftover&) = delete;
    Leftover& operator=(const Leftover&) = delete;

private:
    std::string m_path;
};

/// The application bundle with the identifier directly inside the unpacked tree.
std::optional<std::string> applicationIn(const std::string& folder, const std::string& bundleIdentifier)
{
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        const std::string path = entry->path().string();
        if (!path.ends_with(".app") || !entry->is_directory()) {
            continue;
        }
        const auto bundle = LocalizationKit::Bundle::open(path);
        if (bundle && bundle->bundleIdentifier() == bundleIdentifier) {
            return path;
        }
    }
    return std::nullopt;
}

FennexUpdater::NotInstalled notInstalled(FennexUpdater::NotInstalled::Reason reason, std::string message)
{
    return {reason, std::move(message)};
}

}  // namespace

FennexUpdater::FennexUpdater(Configuration configuration, PlatformKit::UserDefaults& defaults,
                             const PlatformKit::URLSession& session, const VarnCoreKit::DownloadEngine& engine)
    : m_configuration(std::move(configuration)), m_defaults(defaults), m_session(session), m_engine(engine)
{
}

bool FennexUpdater::declaresPublicKey() const
{
    const std::optional<std::string>& key = m_configuration.publicEDKey;
    return key && key->find_first_not_of(" \t\n") != std::string::npos;
}

bool FennexUpdater::automaticallyChecks() const
{
    return m_defaults.boolean(automaticChecksKey).value_or(true);
}

void FennexUpdater::setAutomaticallyChecks(bool enabled)
{
    m_defaults.set(automaticChecksKey, enabled);
}

double FennexUpdater::updateCheckInterval() const
{
    const std::optional<double> interval = m_defaults.number(checkIntervalKey);
    if (!interval || !std::isfinite(*interval) || *interval <= 0) {
        return defaultCheckInterval;
    }
    return std::max(*interval, minimumCheckInterval);
}

FennexUpdater::CheckOutcome FennexUpdater::checkForUpdates(std::stop_token stop) const
{
    try {
        PlatformKit::URLRequest request;
        request.url = PlatformKit::URLSession::loadableURL(m_configuration.feedURL).text();
        request.timeout = 30;
        request.resourceTimeout = feedDeadlineSeconds;
        request.maximumBodyBytes = VarnCoreKit::DownloadBounds::maximumFeedBytes;
        const PlatformKit::DataResponse response = m_session.data(request, stop);
        const int status = response.response ? response.response->statusCode : 0;
        if (status != 200) {
            return CheckFailed{"The update feed answered with status " + std::to_string(status) + "."};
        }
        const std::optional<Release> newest = MarketingVersionKit::FennexAppcast::newest(response.body);
        if (!newest) {
            return CheckFailed{"The update feed offers no release."};
        }
        if (MarketingVersionKit::BuildNumber::isNewer(newest->build, m_configuration.installedBuild)) {
            return UpdateAvailable{*newest};
        }
        return UpToDate{};
    } catch (const std::exception& error) {
        return CheckFailed{error.what()};
    }
}

FennexUpdater::InstallOutcome FennexUpdater::install(const Release& release, std::stop_token stop) const
{
    using Reason = NotInstalled::Reason;
    if (!declaresPublicKey()) {
        return notInstalled(Reason::noPublicKey, "This application declares no update signing key, so no release is installed.");
    }
    if (!release.enclosureURL) {
        return notInstalled(Reason::noEnclosure, "The release names no archive.");
    }
    if (!release.edSignature) {
        return notInstalled(Reason::badSignature, "The release is not signed, so it is not installed.");
    }
    try {
        PlatformKit::URLRequest request;
        request.url = PlatformKit::URLSession::loadableURL(*release.enclosureURL).text();
        request.resourceTimeout = VarnCoreKit::DownloadBounds::deadlineSeconds(release.enclosureLength);
        request.maximumBodyBytes = VarnCoreKit::DownloadBounds::maximumBytes(release.enclosureLength);
        // Into the support folder's own download folder, judged as every folder of ours
        // is, never the temporary folder: where others may rename entries, a name there
        // could lead to their archive once ours was checked.
        const PlatformKit::DownloadResponse download = m_session.downloadInFolder(
            request, VarnCoreKit::InstallDestination::downloadFolder(m_configuration.supportFolder), stop);
        const VarnCoreKit::HeldArchive archive(download, VarnCoreKit::HeldArchive::hostArchiveName(),
                                               "warning: update archive cleanup failed: ");
        if (!download.response || download.response->statusCode != 200) {
            return notInstalled(Reason::failed, "The release archive could not be downloaded.");
        }
        // The check and the unpacking read the one open file the download wrote.
        try {
            PlatformKit::verifyEd25519FileSignature(archive.descriptor(), archive.path(), *release.edSignature,
                                                    *m_configuration.publicEDKey);
        } catch (const PlatformKit::SignatureError& error) {
            return notInstalled(Reason::badSignature, error.what());
        }
        // Held as every installed tree is: what a killed update left is put right first,
        // and the new bundle moves in by one exchange with the old one deleted last.
        VarnCoreKit::InstallDestination held(m_configuration.supportFolder, m_configuration.bundlePath);
        const std::string staging =
            m_engine.unpackBeside(archive.descriptor(), archive.path(), m_configuration.bundlePath);
        const Leftover unpacked(staging);
        const auto application = applicationIn(staging, m_configuration.bundleIdentifier);
        if (!application) {
            return notInstalled(Reason::failed, "The release archive holds no application with the identifier " +
                                                    m_configuration.bundleIdentifier + ".");
        }
        // The signature covers the archive, not the feed's words about it: an old signed
        // archive offered as a newer build is no update.
        const std::string plist = *application + "/Contents/Info.plist";
        if (AppScanKit::AppScan::string("CFBundleVersion", plist) != release.build
            || (!release.shortVersion.empty()
                && AppScanKit::AppScan::string("CFBundleShortVersionString", plist) != release.shortVersion)) {
            return notInstalled(Reason::failed, "The release archive holds another build than the feed offers.");
        }
        held.replace(*application, {}, [this](VarnCoreKit::InstallStep step) { m_engine.reportStep(step); });
        return Installed{};
    } catch (const std::exception& error) {
        return notInstalled(Reason::failed, error.what());
    }
}
