#pragma once

#include "MarketingVersionKit/FennexAppcast.h"

#include "VarnCoreKit/AppPaths.h"
#include "VarnCoreKit/DownloadEngine.h"

#include "PlatformKit/URLSession.h"
#include "PlatformKit/UserDefaults.h"

#include <optional>
#include <stop_token>
#include <string>
#include <variant>

namespace FennexUpdateKit {

/// The application's own small updater: reads its appcast (https only; plain http only
/// to a loopback host), compares builds numerically, and installs a release only when
/// the bundle declares a public key and the release's Ed25519 signature verifies. Its
/// automatic-check settings live in the application's own defaults domain. Blocking:
/// the GUI runs checks and installs on a worker. Any thread, one call at a time.
class FennexUpdater final {
public:
    /// The defaults keys, as other applications' settings are written.
    static constexpr const char* automaticChecksKey = "FXEnableAutomaticChecks";
    static constexpr const char* checkIntervalKey = "FXUpdateCheckInterval";
    static constexpr double defaultCheckInterval = 86400;
    /// Shorter intervals are raised to this, so a bad setting cannot hammer the feed.
    static constexpr double minimumCheckInterval = 3600;

    struct Configuration {
        std::string feedURL;                     ///< FXFeedURL
        std::optional<std::string> publicEDKey;  ///< FXPublicEDKey
        std::string installedBuild;              ///< CFBundleVersion of the running bundle
        std::string bundleIdentifier;            ///< the release must hold an app with this id
        std::string bundlePath;                  ///< the installed X.app that a release replaces
        /// Holds the replacement's lock and note (the store client's support folder), and
        /// in its download folder the release's archive while it is installed.
        std::string supportFolder = VarnCoreKit::AppPaths::support();
    };

    struct UpToDate {
        bool operator==(const UpToDate&) const = default;
    };
    struct UpdateAvailable {
        MarketingVersionKit::FennexAppcast::Release release;
        bool operator==(const UpdateAvailable&) const = default;
    };
    struct CheckFailed {
        std::string message;
        bool operator==(const CheckFailed&) const = default;
    };
    using CheckOutcome = std::variant<UpToDate, UpdateAvailable, CheckFailed>;

    struct Installed {
        bool operator==(const Installed&) const = default;
    };
    /// Nothing was installed; the message says why (fit for the dialog).
    struct NotInstalled {
        enum class Reason { noPublicKey, noEnclosure, badSignature, failed };
        Reason reason = Reason::failed;
        std::string message;
        bool operator==(const NotInstalled&) const = default;
    };
    using InstallOutcome = std::variant<Installed, NotInstalled>;

    FennexUpdater(Configuration configuration, PlatformKit::UserDefaults& defaults,
                  const PlatformKit::URLSession& session, const VarnCoreKit::DownloadEngine& engine);
    FennexUpdater(const FennexUpdater&) = delete;
    FennexUpdater& operator=(const FennexUpdater&) = delete;

    [[nodiscard]] const Configuration& configuration() const { return m_configuration; }
    /// The bundle declares a key that is not blank: only then can a release be installed.
    [[nodiscard]] bool declaresPublicKey() const;

    /// FXEnableAutomaticChecks; on when unset.
    [[nodiscard]] bool automaticallyChecks() const;
    /// Throws PlatformKit::FileError when the defaults cannot be written.
    void setAutomaticallyChecks(bool enabled);
    /// FXUpdateCheckInterval in seconds: a day when unset or unusable, at least an hour.
    [[nodiscard]] double updateCheckInterval() const;

    /// Fetches the feed and compares its newest build with the installed one.
    [[nodiscard]] CheckOutcome checkForUpdates(std::stop_token stop = {}) const;
    /// Downloads the release's archive (into the support folder's download folder, never
    /// the temporary folder), verifies its signature by the bundle's key, and puts the
    /// application it holds in place of the installed one, read from the file that was
    /// verified. Nothing changes on disk unless everything succeeds.
    [[nodiscard]] InstallOutcome install(const MarketingVersionKit::FennexAppcast::Release& release,
                                         std::stop_token stop = {}) const;

private:
    Configuration m_configuration;
    PlatformKit::UserDefaults& m_defaults;
    const PlatformKit::URLSession& m_session;
    const VarnCoreKit::DownloadEngine& m_engine;
};

}  // namespace FennexUpdateKit
