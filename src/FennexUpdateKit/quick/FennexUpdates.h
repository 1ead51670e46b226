#pragma once

#include "QtSupport/AppLocalization.h"

#include "FennexUpdateKit/AutomaticUpdateChecks.h"
#include "FennexUpdateKit/FennexUpdaterHost.h"
#include "FennexUpdateKit/UpdateDialog.h"

#include "LocalizationKit/Bundle.h"

#include "PlatformKit/URLSession.h"
#include "PlatformKit/UserDefaults.h"

#include "VarnCoreKit/DownloadEngine.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>

#include <memory>
#include <string>

namespace Dorvale {

/// What the application's updater is built on.
struct FennexUpdatesSetup {
    /// The application bundle: its Info.plist names the feed and the signing key (read
    /// anew at every start), its build and identifier, and the folder a release replaces.
    std::string bundlePath;
    /// The bundle holding the fennex.* texts.
    LocalizationKit::Bundle textBundle;
};

/// The Qt face of the self-update host: the one owner of the application's updater,
/// the automatic checks on their worker, the user's check and install on another, and
/// the state the update section, its switch and button, and the update dialog show.
/// The kit's texts follow "app.language" of the standard defaults. GUI thread only.
class FennexUpdates final : public QObject {
    Q_OBJECT
    /// The host has an updater: there is an update channel.
    Q_PROPERTY(bool hasChannel READ hasChannel NOTIFY channelChanged)
    /// "notStarted", "missingFeedURL" or "started".
    Q_PROPERTY(QString startStatus READ startStatus NOTIFY channelChanged)
    /// The updater's automatic-check switch; on without an updater, and setting it then does nothing.
    Q_PROPERTY(bool automaticallyChecks READ automaticallyChecks WRITE setAutomaticallyChecks NOTIFY
                   automaticallyChecksChanged)
    Q_PROPERTY(QString language READ language NOTIFY languageChanged)
    /// "checking", "upToDate", "updateAvailable", "checkFailed", "installing", "installed",
    /// "notInstalled"; empty before the first check.
    Q_PROPERTY(QString dialogPhase READ dialogPhase NOTIFY dialogChanged)
    Q_PROPERTY(QString dialogMessage READ dialogMessage NOTIFY dialogChanged)
    /// The updater's own words on a failure (outside text); empty otherwise.
    Q_PROPERTY(QString dialogDetail READ dialogDetail NOTIFY dialogChanged)
    Q_PROPERTY(bool dialogOffersInstall READ dialogOffersInstall NOTIFY dialogChanged)
    /// A check or an install is under way.
    Q_PROPERTY(bool dialogBusy READ dialogBusy NOTIFY dialogChanged)

public:
    explicit FennexUpdates(FennexUpdatesSetup setup, QObject* parent = nullptr);
    ~FennexUpdates() override;

    [[nodiscard]] FennexUpdateKit::FennexUpdaterHost& host() { return m_host; }
    [[nodiscard]] bool hasChannel() const { return m_host.updater() != nullptr; }
    [[nodiscard]] QString startStatus() const;
    [[nodiscard]] bool automaticallyChecks() const;
    void setAutomaticallyChecks(bool enabled);
    [[nodiscard]] QString language() const { return m_loc.language(); }
    [[nodiscard]] QString dialogPhase() const;
    [[nodiscard]] QString dialogMessage() const;
    [[nodiscard]] QString dialogDetail() const;
    [[nodiscard]] bool dialogOffersInstall() const;
    [[nodiscard]] bool dialogBusy() const;
    [[nodiscard]] const std::optional<FennexUpdateKit::UpdateDialog>& dialog() const { return m_dialog; }
    /// How many updaters the host has made (never more than one).
    [[nodiscard]] int updatersMade() const { return m_updatersMade; }

    /// Starts the host (a no-op once started; without a feed it records that and may be
    /// tried again), and with its updater the automatic checks.
    Q_INVOKABLE void start();
    /// The launch hook: starts the host on the next turn of the event loop and again
    /// whenever `launchSource` emits `signal` (its did-finish-launching). Installed once;
    /// later calls do nothing.
    void installLaunchHook(QObject* launchSource, const char* signal);
    /// The same for a view that has no launch signal at hand: the start on the next turn.
    Q_INVOKABLE void installLaunchHook() { installLaunchHook(nullptr, nullptr); }
    [[nodiscard]] bool isLaunchHookInstalled() const { return m_launchHookInstalled; }

    /// The text of a fennex.* key in the kit's language, "\n" pairs made line breaks.
    /// `language` is not read: passing `language` re-reads the text on a change.
    Q_INVOKABLE QString text(const QString& key, const QString& language = {}) const;
    /// Takes the language stored under "app.language" when it differs from the kit's.
    Q_INVOKABLE void syncFromDefaults();

    /// The user's check: does nothing without an updater; else the dialog shows the
    /// check under way, then its outcome.
    Q_INVOKABLE void checkForUpdates();
    /// Installs the release the dialog offers; does nothing when it offers none.
    Q_INVOKABLE void installRelease();

    /// Waits until the user's check or install has ended (its result still needs the
    /// event loop).
    void waitForWorkers();

Q_SIGNALS:
    void channelChanged();
    void automaticallyChecksChanged();
    void languageChanged();
    void dialogChanged();
    /// The dialog has something to show: a user's check began, or an automatic check
    /// found a release.
    void dialogRequested();

private:
    [[nodiscard]] std::unique_ptr<FennexUpdateKit::FennexUpdater> makeUpdater(const std::string& feedURL);
    void setDialog(FennexUpdateKit::UpdateDialog dialog);
    void onAutomaticOutcome(const FennexUpdateKit::FennexUpdater::CheckOutcome& outcome);

    FennexUpdatesSetup m_setup;
    PlatformKit::UserDefaults m_standardDefaults;
    AppLocalization m_loc;
    PlatformKit::URLSession m_session;
    VarnCoreKit::DownloadEngine m_engine;
    std::unique_ptr<PlatformKit::UserDefaults> m_updaterDefaults;  ///< the application's own domain
    FennexUpdateKit::FennexUpdaterHost m_host;
    std::optional<FennexUpdateKit::UpdateDialog> m_dialog;
    int m_updatersMade = 0;
    bool m_launchHookInstalled = false;
    QThreadPool m_userWork;  ///< one at a time: the user's check, then an install
    // Last: destroyed first, it stops and joins its worker while the updater still lives.
    std::unique_ptr<FennexUpdateKit::AutomaticUpdateChecks> m_automatic;
};

}  // namespace Dorvale
